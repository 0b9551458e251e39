#include "run/screens.h"

#include "platform/dos.h"
#include "run/messages.h"

namespace {

void show_range(int first, int last) {
    for (int n = first; n <= last; ++n) show(n);
}

}  // namespace

void intro() { show_range(57, 66); }

void title_screen() {
    dos::clrscr();
    dos::gotoxy(25, 2);
    show(18);
    dos::gotoxy(21, 3);
    show(19);
    dos::gotoxy(15, 4);
    show(20);
    intro();
    dos::printf("\n");
    dos::printf("     If you are running Windows95, formatting the bootdisk may\n");
    dos::printf("     lock up the computer.  If so, exit this program, and run\n");
    dos::printf("     W95PREP.EXE found in the KESTREL directory on your CD-ROM.\n");
    show(21);
    dos::printf("  ");
}

int usage() {
    show_range(4, 16);
    return dos::getch();
}

void format_instruct() {
    dos::clrscr();
    dos::printf("\r\n");
    dos::printf("\r\n");
    show_range(67, 71);
    dos::getch();
}

void failure_screen() { show_range(33, 38); }

void finished_screen(bool second_pass) {
    show_range(39, 42);
    if (second_pass)
        show_range(43, 45);
    else
        show_range(75, 76);
    show_range(46, 53);
    show(16);
    dos::getch();
}
