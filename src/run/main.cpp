// The run: title and question, the working files, the two passes over the
// configuration files, the floppy, the finished screen.
#include "lines/lines.h"
#include "platform/critical.h"
#include "platform/dos.h"
#include "platform/options.h"
#include "run/detectors.h"
#include "run/floppy.h"
#include "run/messages.h"
#include "run/screens.h"

namespace {

bool is_yes(const char* answer) { return answer[0] == answer_letters[ANSWER_YES]; }

// Only the -D argument is ever used; any other is ignored, bytes and all.
bool has_control_byte(const char* arg) {
    if (!arg || (arg[0] != '-') || (arg[1] != 'D' && arg[1] != 'd')) return false;
    for (const char* p = arg; *p; ++p)
        if (static_cast<unsigned char>(*p) < 32) return true;
    return false;
}

// True when the floppy's file holds exactly what was copied to it.
bool copied_whole(const char* working, const char* on_floppy) {
    dos::FILE* a = dos::fopen(working, "rb");
    dos::FILE* b = a ? dos::fopen(on_floppy, "rb") : nullptr;
    bool same = a && b;
    while (same) {
        int x = dos::fgetc(a), y = dos::fgetc(b);
        if (x != y) same = false;
        if (x < 0 || y < 0) break;
    }
    if (same && (dos::ferror(a) || dos::ferror(b))) same = false;
    dos::fclose(a);
    dos::fclose(b);
    return same;
}

// Creates a working file under a name nothing on C: has: BOOTDISK.<ext>,
// else BOOTDSK0.<ext> to BOOTDSK9.<ext>; a user's file of that name is
// never opened. The name taken goes to name.
dos::FILE* create_working(char* name, std::size_t size, const char* ext) {
    char tried[16];
    for (int i = -1; i < 10; ++i) {
        if (i < 0)
            dos::snprintf(tried, sizeof tried, "C:\\BOOTDISK.%s", ext);
        else
            dos::snprintf(tried, sizeof tried, "C:\\BOOTDSK%d.%s", i, ext);
        if (dos::FILE* f = dos::fopen(tried, "wxt")) {
            dos::strlcpy(name, tried, size);
            return f;
        }
    }
    return nullptr;
}

// Closes a working file; false when any of its text did not reach the disk.
bool close_working(dos::FILE*& stream) {
    bool ok = !dos::ferror(stream);
    if (dos::fclose(stream) != 0) ok = false;
    stream = nullptr;
    return ok;
}

// The run the platform's own end cleans up after (see dos::atabort).
Run* current_run = nullptr;
void clean_up_run() {
    if (current_run) closeall(*current_run);
}

}  // namespace

int main(int argc, char** argv) {
    static Run run;  // static: kept off the 16-bit program's small stack
    char buffer[128];
    bool d_flag = false;
    bool second_pass = false;

    run.high = take_high_option(argc, argv);  // out of the way of the -D argument
    answer_program_options(argc, argv);       // --help, --version: before anything else

    // The program's own path, only ever shown: as a name from a disk.
    dos::strshow(run.progname, argc > 0 && argv[0] ? argv[0] : "", sizeof run.progname);

    // -D<drive><directory>: the floppy ends by changing to the game.
    if (argc > 1 && has_control_byte(argv[1])) {
        // DOS never passes such bytes; here they would become lines of
        // their own in the floppy's AUTOEXEC.BAT, or cut it.
        dos::errputs("quillboot: the -D argument holds a control character\n");
        dos::exit(2);
    }
    if (argc > 1) {
        dos::strlcpy(buffer, argv[1], sizeof buffer);
        dos::strupr(buffer);
        if (dos::strncmp(buffer, "-D", 2) == 0) {
            std::size_t len = dos::strlen(buffer);
            char drive_part[3] = {0, 0, 0};
            for (std::size_t i = 2; i < 4 && i < len; ++i) drive_part[i - 2] = buffer[i];
            dos::snprintf(run.dirstring, sizeof run.dirstring, "%s\n", drive_part);
            dos::snprintf(run.runstring, sizeof run.runstring, "CD %s\n", len > 4 ? buffer + 4 : "");
            d_flag = true;
        }
    }

    dos::take_drives();

    dos::harderr(handler);
    // Every end but the two that keep the working files on purpose deletes
    // what the run made, also an end the platform makes (Quit, a signal).
    current_run = &run;
    dos::atabort(clean_up_run);

    // Title screen and the first question.
    title_screen(run);
    if (!dos::gets(buffer, sizeof buffer)) dos::exit(1);
    dos::strupr(buffer);
    if (!is_yes(buffer)) dos::exit(1);

    // The working files.
    dos::clrscr();
    run.newconfig = create_working(run.new_config, sizeof run.new_config, "SYS");
    run.made_new_config = run.newconfig != nullptr;
    if (!run.newconfig) {
        show(run, msg::CANT_OPEN_NEW_CONFIG);
        closeall(run);
        usage(run);
        dos::exit(1);
    }
    run.newautoexec = create_working(run.new_auto, sizeof run.new_auto, "BAT");
    run.made_new_auto = run.newautoexec != nullptr;
    if (!run.newautoexec) {
        show(run, msg::CANT_OPEN_NEW_AUTO);
        closeall(run);
        usage(run);
        dos::exit(1);
    }

    show(run, msg::SCANNING);
    dos::fputs("@ECHO OFF\n", run.newautoexec);
    dos::fputs("PROMPT QUILLMERE BOOT DISK $P$G\n", run.newautoexec);

    // The first pass needs both of the boot drive's files.
    run.oldconfig = dos::fopen(run.orig_config, "rt");
    run.oldautoexec = dos::fopen(run.orig_auto, "rt");
    bool run_pass = run.oldconfig && run.oldautoexec;
    if (run_pass) run.foundorgfiles = 1;
    // Every detector scans both files again: held in memory when they fit.
    if (run_pass) {
        hold_scan_file(run.oldconfig);
        hold_scan_file(run.oldautoexec);
    }

    for (;;) {
        if (run_pass) {
            keep_memory_managers(run);  // only with the high option: first in CONFIG.SYS
            for (const Detector& d : detectors) run_detector(d, run);
            if (run.scancount == 0) {
                dos::fputs("FILES=40\n", run.newconfig);
                dos::fputs("BUFFERS=40\n", run.newconfig);
                dos::fputs("LASTDRIVE=Z\n", run.newconfig);
            }
            if (d_flag) {
                dos::fputs(run.dirstring, run.newautoexec);
                dos::fputs(run.runstring, run.newautoexec);
            } else {
                dos::fputs("C:\n", run.newautoexec);
            }
        }
        // Pass end: after the first pass, the second if its files are there.
        if (run.scancount == 0) {
            run.scancount = 1;
            forget_scan_files();
            dos::fclose(run.oldconfig);
            dos::fclose(run.oldautoexec);
            run.oldconfig = dos::fopen(run.japanese_config2, "rt");
            run.oldautoexec = dos::fopen(run.japanese_auto2, "rt");
            if (run.oldconfig && run.oldautoexec) {
                hold_scan_file(run.oldconfig);
                hold_scan_file(run.oldautoexec);
                second_pass = true;
                dos::printf("Scanning old DOS configuration files in Windows95...\n");
                dos::printf("\n");
                run_pass = true;
                continue;
            }
        } else {
            // kept on purpose: the notices come only after a second pass, and
            // foundmsc tells only what that pass found.
            if (run.mousefound == 0) show(run, msg::NO_MOUSE_DRIVER);
            if (run.foundmsc == 0) show(run, msg::NO_CDROM_EXTENSIONS);
        }
        break;
    }

    forget_scan_files();
    dos::fclose(run.oldconfig);
    dos::fclose(run.oldautoexec);
    run.oldconfig = run.oldautoexec = nullptr;
    bool written = close_working(run.newconfig);
    if (!close_working(run.newautoexec)) written = false;
    dos::flushall();
    if (!written) {
        // A full or failing drive C: must not give a floppy with cut files.
        show(run, msg::CANT_WRITE_BOOT_FILES);
        closeall(run);
        dos::exit(1);
    }
    if (run.foundorgfiles == 0 && !second_pass) {
        show_range(run, msg::NO_CONFIG_FILES_FIRST, msg::NO_CONFIG_FILES_LAST);
        dos::exit(1);
    }

    // The floppy.
    warn_list(run, "A:");
    show(run, msg::FORMATTING);
    if (format_sysdisk() != 0) {
        show(run, msg::CANT_RUN_FORMAT);
        dos::printf("\n");
        show(run, msg::FORMAT_MISSING);
        show(run, msg::SEE_DOCUMENTATION);
        remove_working_files(run);
        dos::exit(1);
    }
    show(run, msg::CLEANING_UP);
    if (remove_duplicate_lines(run) != 0) {
        closeall(run);
        dos::exit(1);
    }
    show(run, msg::COPYING);
    dos::snprintf(buffer, sizeof buffer, "COPY %s A:\\CONFIG.SYS > NUL", run.new_config);
    dos::system(buffer);
    dos::snprintf(buffer, sizeof buffer, "COPY %s A:\\AUTOEXEC.BAT > NUL", run.new_auto);
    dos::system(buffer);
    // The commands' own outcome is unknown (a stale floppy may hold older
    // files of these names): the floppy must hold exactly what was copied.
    bool copied = copied_whole(run.new_auto, "A:\\AUTOEXEC.BAT");
    if (!copied_whole(run.new_config, "A:\\CONFIG.SYS")) copied = false;
    remove_working_files(run);

    dos::clrscr();
    unsigned attributes;
    int missing = dos::_dos_getfileattr("A:\\AUTOEXEC.BAT", &attributes);
    if (dos::_dos_getfileattr("A:\\CONFIG.SYS", &attributes) != 0) missing = 1;
    if (missing || !copied) {
        failure_screen(run);
        dos::exit(1);
    }

    // The floppy is finished: nothing left to undo, and a hang-up at the
    // last key wait only ends the input.
    dos::atabort(nullptr);
    finished_screen(run, second_pass);
    closeall(run);
    dos::system("mode 80");
    dos::exit(0);
}
