/*
 * Puts the run's screens together from catalogue entries, a few fixed lines and key waits. Run is
 * only read here, mostly for the texts that show and show_range print. The title screen stops
 * after its question and leaves reading the answer to the caller, while the finished screen
 * chooses its closing advice from second_pass and the CD-ROM findings.
 */
#include "run/screens.h"

#include "platform/dos.h"
#include "run/messages.h"

using namespace msg;

void intro(const Run& run) { show_range(run, INTRO_FIRST, INTRO_LAST); }

void title_screen(const Run& run) {
    dos::clrscr();
    dos::gotoxy(25, 2);
    show(run, TITLE_COMPANY);
    dos::gotoxy(21, 3);
    show(run, TITLE_UTILITY);
    dos::gotoxy(15, 4);
    show(run, TITLE_MADE_BY);
    intro(run);
    dos::printf("\n");
    dos::printf("     If you are running Windows95, formatting the bootdisk may\n");
    dos::printf("     lock up the computer.  If so, exit this program, and run\n");
    dos::printf("     W95PREP.EXE found in the KESTREL directory on your CD-ROM.\n");
    show(run, MAKE_A_BOOT_DISK);
    dos::printf("  ");
}

int usage(const Run& run) {
    // The range already ends with the key prompt, as USAGE_LAST and PRESS_ANY_KEY are both entry
    // 16.
    show_range(run, USAGE_FIRST, USAGE_LAST);
    return dos::getch();
}

void format_instruct(const Run& run) {
    dos::clrscr();
    dos::printf("\r\n");
    dos::printf("\r\n");
    show_range(run, FORMAT_NOTE_FIRST, FORMAT_NOTE_LAST);
    dos::getch();
}

void failure_screen(const Run& run) { show_range(run, FAILURE_FIRST, FAILURE_LAST); }

void finished_screen(const Run& run, bool second_pass) {
    show_range(run, FINISHED_FIRST, FINISHED_LAST);
    if (second_pass)
        show_range(run, WIN95_RESTART_FIRST, WIN95_RESTART_LAST);
    else
        show_range(run, RESET_FIRST, RESET_LAST);
    // A CD-ROM driver without extensions: the floppy cannot reach the CD.
    if (!run.cd_extensions_seen && run.cd_driver_line[0]) {
        char shown[sizeof run.cd_driver_line];
        std::size_t len = dos::strshow(shown, run.cd_driver_line, sizeof shown);
        // The line feed is looked for in the raw line and cut at the same index in shown: with len
        // 14, index 13 becomes the terminator. Testing len first keeps len - 1 from wrapping at 0.
        if (len && run.cd_driver_line[len - 1] == '\n') shown[len - 1] = 0;  // its own line feed
        dos::printf("No CD-ROM support on this boot disk: no CD-ROM extensions were found for %s\r\n\n", shown);
    }
    show_range(run, DRIVERS_NOTE_FIRST, DRIVERS_NOTE_LAST);
    show(run, PRESS_ANY_KEY);
    dos::getch();
}
