// QBOOT /? : a short usage, as DOS programs give it. Every other argument is
// left to the run as it always was.
#include "platform/options.h"
#include "platform/dos.h"
#include "quillboot_version.h"

void answer_program_options(int& argc, char** argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (dos::strcmp(argv[i], "/?") != 0) continue;
        dos::printf("QBOOT " QB_VERSION
                    " - makes a boot floppy for a DOS game in drive A:.\n"
                    "\n"
                    "QBOOT [-Ddrive:directory]\n"
                    "\n"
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
