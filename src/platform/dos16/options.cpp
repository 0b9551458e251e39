// QBOOT /? : a short usage, as DOS programs give it. Every other argument is
// left to the run as it always was.
#include "platform/options.h"
#include "platform/dos.h"
#include "quillboot_version.h"

// Takes every -H or -h out of argv by sliding the kept arguments down in place, so later parsing
// doesn't meet it; argv[0] stays. With QBOOT -H -DC:\GAMES, argc goes from 3 to 2 and argv[1]
// becomes -DC:\GAMES.
bool take_high_option(int& argc, char** argv) {
    bool given = false;
    int kept = 1;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* a = argv[i];
        // The zero check demands the whole argument: -HX is kept.
        if (a[0] == '-' && (a[1] == 'H' || a[1] == 'h') && a[2] == 0)
            given = true;
        else
            argv[kept++] = argv[i];
    }
    // kept starts at 1, so an argc of 0 must be left alone; otherwise kept is at most argc and the
    // null lands within the array.
    if (argc > 0) {
        argc = kept;
        argv[kept] = nullptr;
    }
    return given;
}

// Returns only when no argument is exactly /?, whatever its position.
void answer_program_options(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (dos::strcmp(argv[i], "/?") != 0) continue;
        // The text is a format string: a percent sign must be doubled, and the 16-bit printf cuts
        // output at 1023 characters.
        dos::printf("QBOOT " QB_VERSION
                    " - makes a boot floppy for a DOS game in drive A:.\n"
                    "\n"
                    "QBOOT [-H] [-Ddrive:directory]\n"
                    "\n"
                    "  -H                 keep the PC's memory managers (HIMEM, EMM386 and\n"
                    "                     the like, DOS=) and drivers loaded high: for a game\n"
                    "                     that needs more conventional memory, XMS or EMS\n"
                    "  -Ddrive:directory  the floppy's AUTOEXEC.BAT ends by changing to\n"
                    "                     the game, e.g. QBOOT -DC:\\GAMES\\KESTREL\n"
                    "\n"
                    "Reads C:\\CONFIG.SYS and C:\\AUTOEXEC.BAT (and C:\\CONFIG.DOS and\n"
                    "C:\\AUTOEXEC.DOS under Windows 95), formats the floppy in A: with FORMAT\n"
                    "and SYS (on the PATH, run through COMSPEC) and writes A:\\CONFIG.SYS and\n"
                    "A:\\AUTOEXEC.BAT. The floppy in A: is erased.\n"
                    "Exit code: 0 the floppy was made, 1 it was not.\n");
        dos::exit(0);
    }
}
