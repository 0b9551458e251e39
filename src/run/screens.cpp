#include "run/screens.h"

#include "platform/dos.h"
#include "run/messages.h"

namespace {

void show_range(const Run& run, int first, int last) {
    for (int n = first; n <= last; ++n) show(run, n);
}

}  // namespace

void intro(const Run& run) { show_range(run, 57, 66); }

void title_screen(const Run& run) {
    dos::clrscr();
    dos::gotoxy(25, 2);
    show(run, 18);
    dos::gotoxy(21, 3);
    show(run, 19);
    dos::gotoxy(15, 4);
    show(run, 20);
    intro(run);
    dos::printf("\n");
    dos::printf("     If you are running Windows95, formatting the bootdisk may\n");
    dos::printf("     lock up the computer.  If so, exit this program, and run\n");
    dos::printf("     W95PREP.EXE found in the KESTREL directory on your CD-ROM.\n");
    show(run, 21);
    dos::printf("  ");
}

int usage(const Run& run) {
    show_range(run, 4, 16);
    return dos::getch();
}

void format_instruct(const Run& run) {
    dos::clrscr();
    dos::printf("\r\n");
    dos::printf("\r\n");
    show_range(run, 67, 71);
    dos::getch();
}

void failure_screen(const Run& run) { show_range(run, 33, 38); }

void finished_screen(const Run& run, bool second_pass) {
    show_range(run, 39, 42);
    if (second_pass)
        show_range(run, 43, 45);
    else
        show_range(run, 75, 76);
    show_range(run, 46, 53);
    show(run, 16);
    dos::getch();
}
