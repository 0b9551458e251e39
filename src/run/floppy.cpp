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

std::int16_t format_sysdisk() {
    char command[128];
    dos::strlcpy(command, format_command, sizeof command);
    dos::clrscr();
    // A command that is not there takes the failure path before anything
    // touches the floppy: neither one runs.
    if (dos::find_command(command) != 0 || dos::find_command("sys c: a:") != 0) return -1;
    int result = dos::system(command);
    if (result == 0) result = dos::system("sys c: a:");
    return static_cast<std::int16_t>(result);
}

std::int16_t remove_duplicate_lines(Run& run) {
    const char* files[] = {run.new_config, run.new_auto};
    for (const char* path : files) {
        switch (remove_repeated_lines(path, clean_names, sizeof clean_names / sizeof clean_names[0], clean_tmp)) {
        case Dedupe::Done: break;
        case Dedupe::Empty: return 0;  // the file after an empty one stays as written
        case Dedupe::NoMemory: return cleaning_ended(run, msg::MEMORY_ERROR);
        case Dedupe::Failed: return cleaning_ended(run, msg::CANT_CLEAN_BOOT_FILES);
        }
    }
    return 0;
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
