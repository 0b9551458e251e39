#include "run/floppy.h"

#include "platform/dos.h"
#include "run/dedupe.h"
#include "run/messages.h"
#include "run/screens.h"

char format_command[128] = "FORMAT A: /B /V:QUILLBOOT ";

namespace {

// The cleaned text is written to a file of its own first, created under a
// name nothing on drive C: has yet, and put in place once whole.
const char* const clean_names[] = {
    "C:\\BOOTDISK.$$$", "C:\\BOOTDSK0.$$$", "C:\\BOOTDSK1.$$$", "C:\\BOOTDSK2.$$$",
    "C:\\BOOTDSK3.$$$", "C:\\BOOTDSK4.$$$", "C:\\BOOTDSK5.$$$", "C:\\BOOTDSK6.$$$",
    "C:\\BOOTDSK7.$$$", "C:\\BOOTDSK8.$$$", "C:\\BOOTDSK9.$$$",
};
const char* clean_tmp = nullptr;  // ours while set: closeall deletes it

std::int16_t cleaning_ended(Run& run, msg::Text message) {
    show(run, message);
    closeall(run);
    return 1;
}

// A claimed file the cleaning did not use goes.
std::int16_t release_claim() {
    if (clean_tmp) dos::remove(clean_tmp);
    clean_tmp = nullptr;
    return 0;
}

}  // namespace

void warn_list(const Run& run, const char* dir) {
    dos::DIR* listing = dos::opendir(dir);
    // A blank or absent disk has nothing to lose; one that holds data this
    // program cannot read still gets the question.
    bool foreign = !listing && dos::foreign_disk(dir[0]);
    if (!listing && !foreign) return;
    dos::printf("\n");
    if (foreign) dos::printf("The contents of the disk in drive %c: could not be read.\n", dir[0]);
    char shown[sizeof(dos::dirent::d_name)];
    while (dos::dirent* e = dos::readdir(listing)) {
        dos::strshow(shown, e->d_name, sizeof shown);
        dos::printf("%s\n", shown);
    }
    dos::closedir(listing);
    dos::printf("\n*********************** WARNING!!! ***********************\r\n");
    show_range(run, msg::WARNING_FIRST, msg::WARNING_LAST);
    char answer[20];
    if (!dos::gets(answer, sizeof answer)) dos::exit(1);
    dos::strupr(answer);
    if (answer[0] != answer_letters[ANSWER_YES]) dos::exit(1);
    format_instruct(run);
    dos::clrscr();
}

namespace {

// Did the command do its work as far as its exit code tells? Says which
// one did not.
bool ran_well(int code, const char* name) {
    if (code == 0) return true;
    if (code < 0)
        dos::printf("\n%s could not be started.\n", name);
    else
        dos::printf("\n%s ended with exit code %d.\n", name, code);
    return false;
}

// A freshly formatted floppy: a volume DOS can read, with nothing on it.
bool fresh_volume() {
    if (dos::read_volume('A') == 0) {
        dos::DIR* listing = dos::opendir("A:");
        if (!listing) return true;
        dos::closedir(listing);
    }
    dos::printf("\nFORMAT did not leave an empty disk in drive A:.\n");
    return false;
}

bool exists(const char* path) {
    unsigned attributes = 0;
    return dos::_dos_getfileattr(path, &attributes) == 0;
}

// The system files of drive C:'s DOS, where it has them, in A:'s root.
bool system_on_floppy() {
    static const char* const systems[][2] = {
        {"IO.SYS", "MSDOS.SYS"}, {"IBMBIO.COM", "IBMDOS.COM"}, {"KERNEL.SYS", nullptr}};
    char path[16];
    for (const auto& names : systems) {
        bool on_c = true;
        for (const char* name : names)
            if (name && on_c) {
                dos::snprintf(path, sizeof path, "C:\\%s", name);
                on_c = exists(path);
            }
        if (!on_c) continue;
        for (const char* name : names) {
            if (!name) continue;
            dos::snprintf(path, sizeof path, "A:\\%s", name);
            if (!exists(path)) {
                dos::printf("\nSYS did not put %s on the disk in drive A:.\n", name);
                return false;
            }
        }
        return true;
    }
    return true;  // no system on C: to check against
}

}  // namespace

std::int16_t format_sysdisk(const Run& run) {
    char command[128];
    dos::strlcpy(command, format_command, sizeof command);
    dos::clrscr();
    char shell[dos::MAXPATH + 1];
    if (dos::interpreter(shell, sizeof shell) != 0) {
        // Without it not even the copies can be made: nothing is touched.
        char shown[dos::MAXPATH + 1];
        dos::strshow(shown, shell, sizeof shown);
        dos::printf("%s was unable to start the command interpreter%s%s.\n", run.progname, shown[0] ? " " : "", shown);
        dos::printf(shown[0] ? "COMSPEC names no program that can be run. Please read the\n"
                             : "COMSPEC is not set. Please read the\n");
        return FORMAT_NO_INTERPRETER;
    }
    // A command that is not there takes the failure path before anything
    // touches the floppy: neither one runs.
    if (dos::find_command(command) != 0 || dos::find_command("sys c: a:") != 0) return FORMAT_NOT_FOUND;
    // Each command's exit code, and the floppy itself afterwards: an
    // interpreter may hand back 0 whatever the command did.
    if (!ran_well(dos::run_command(command), "FORMAT") || !fresh_volume()) return FORMAT_FAILED;
    if (!ran_well(dos::run_command("sys c: a:"), "SYS") || !system_on_floppy()) return FORMAT_FAILED;
    return 0;
}

std::int16_t claim_cleaning(Run& run) {
    CleaningNeeds config, autoexec;
    Dedupe d = cleaning_needs(run.new_config, config);
    // An empty working CONFIG file ends the cleaning at once.
    if (d == Dedupe::Done) d = cleaning_needs(run.new_auto, autoexec);
    if (d == Dedupe::Empty) d = Dedupe::Done;
    if (d == Dedupe::NoMemory) return cleaning_ended(run, msg::MEMORY_ERROR);
    if (d != Dedupe::Done) return cleaning_ended(run, msg::CANT_CLEAN_BOOT_FILES);
    // The files are cleaned one at a time: the larger need of each kind.
    std::uint32_t memory = config.memory > autoexec.memory ? config.memory : autoexec.memory;
    std::uint32_t disk = config.disk > autoexec.disk ? config.disk : autoexec.disk;
    if (memory) {
        // Counted, not held: FORMAT and SYS need memory too, and give it back.
        dos::Spare* held = dos::spare_alloc(memory);
        if (!held) return cleaning_ended(run, msg::MEMORY_ERROR);
        dos::spare_free(held);
    }
    if (disk && !claim_tmp(clean_names, sizeof clean_names / sizeof clean_names[0], disk, clean_tmp))
        return cleaning_ended(run, msg::CANT_CLEAN_BOOT_FILES);
    return 0;
}

std::int16_t remove_duplicate_lines(Run& run) {
    const char* files[] = {run.new_config, run.new_auto};
    for (const char* path : files) {
        switch (remove_repeated_lines(path, clean_names, sizeof clean_names / sizeof clean_names[0], clean_tmp)) {
        case Dedupe::Done: break;
        case Dedupe::Empty: return release_claim();  // the file after an empty one stays as written
        case Dedupe::NoMemory: return cleaning_ended(run, msg::MEMORY_ERROR);
        case Dedupe::Failed: return cleaning_ended(run, msg::CANT_CLEAN_BOOT_FILES);
        }
    }
    return release_claim();
}

void remove_working_files(Run& run) {
    if (run.made_new_config) dos::remove(run.new_config);
    if (run.made_new_auto) dos::remove(run.new_auto);
    run.made_new_config = run.made_new_auto = false;
}

void closeall(Run& run) {
    dos::flushall();
    dos::fclose(run.oldconfig);
    dos::fclose(run.oldautoexec);
    dos::fclose(run.newconfig);
    dos::fclose(run.newautoexec);
    run.oldconfig = run.oldautoexec = run.newconfig = run.newautoexec = nullptr;
    remove_working_files(run);
    if (clean_tmp) dos::remove(clean_tmp);
    clean_tmp = nullptr;
}
