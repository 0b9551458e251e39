// --help, -h, --version and unknown --options of the host program. Every
// other argument is left to the run as it always was.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_types.h"
#include "platform/options.h"
#include "platform/os/os.h"
#include "quillboot_version.h"

namespace {

// The adjacent literals join into one string, which is written by fputs and not as a printf
// format, so a percent sign in it would need no doubling, while each backslash of a DOS path does.
const char usage_text[] =
    "Usage: quillboot [-D<drive><directory>]\n"
    "       quillboot --help | --version\n"
    "\n"
    "Makes a boot floppy for a DOS game. quillboot reads C:\\CONFIG.SYS and\n"
    "C:\\AUTOEXEC.BAT (and C:\\CONFIG.DOS and C:\\AUTOEXEC.DOS, the copies Windows 95\n"
    "set aside), picks the lines the game needs (CD-ROM, mouse, sound card, SCSI,\n"
    "disk compression, plug-and-play, video, PATH), formats the floppy in drive A:\n"
    "as a system disk and writes A:\\CONFIG.SYS and A:\\AUTOEXEC.BAT. It asks two\n"
    "yes/no questions (make a boot disk; erase the floppy) and shows FORMAT's\n"
    "prompts; answers may come from a pipe or a file, whose end answers no.\n"
    "\n"
    "  -D<drive><directory>  end the floppy's AUTOEXEC.BAT by changing to the\n"
    "                        game's directory, e.g. '-DC:\\GAMES\\KESTREL'\n"
    "      --high            keep the PC's memory managers: the floppy's CONFIG.SYS\n"
    "                        starts with its HIMEM/HIMEMX and EMM386/JEMM386/JEMMEX\n"
    "                        lines and its DOS= line, and drivers loaded high\n"
    "                        (DEVICEHIGH=, LH, LOADHIGH) stay high. Use it when the\n"
    "                        game needs more conventional memory, XMS or EMS; a PC\n"
    "                        without a memory manager gets the same floppy\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Environment:\n"
    "  QUILLBOOT_DRIVE_C      drive C:: a folder, or a disk image (raw MBR disk,\n"
    "                         single-volume image, VHD fixed or dynamic) or a\n"
    "                         block device such as /dev/sdb (must be set)\n"
    "  QUILLBOOT_C_PARTITION  with a partitioned disk image: the partition that is\n"
    "                         C:, 1-4 primary, 5 and up logical; digits only,\n"
    "                         leading zeros ignored (default: the one DOS makes C:)\n"
    "  QUILLBOOT_DRIVE_A      drive A:: a floppy image file (made at FORMAT when\n"
    "                         missing) or a floppy device such as /dev/fd0\n"
    "                         (default: floppy.img in the current directory)\n"
    "  COMSPEC                a command interpreter to run FORMAT, SYS, COPY and\n"
    "                         MODE (default: the built-in ones)\n"
    "\n"
    "Exit status:\n"
    "  0  the boot floppy was made\n"
    "  1  it was not: a failure, or an answer other than yes\n"
    "  2  a bad argument, or a set-up problem of the host (drive C: missing or\n"
    "     unusable, a drive in use by another program)\n"
    "\n"
    "The manual: man quillboot (in the source tree: man -l doc/quillboot.1)\n";

// Stdout may be a closed pipe or a full disk: say so rather than claim success.
[[noreturn]] void print_and_exit(const char* text) {
    // fputs may only fill the buffer, so a full disk can first show up at the flush. ferror also
    // catches an earlier write that failed although the flush itself succeeds.
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quillboot: cannot write to standard output: %s\n", std::strerror(errno));
        std::exit(1);
    }
    std::exit(0);
}

// An argument as it may be shown: printable ASCII only, and not too long.
std::string shown(const char* arg) {
    // Counted in bytes of the argument: 60 are shown whole, while 61 give the first 60 and "...",
    // so the result never exceeds 63 characters.
    constexpr std::size_t limit = 60;
    std::string out;
    for (std::size_t i = 0; arg[i]; ++i) {
        if (i == limit) {
            out += "...";
            break;
        }
        unsigned char c = static_cast<unsigned char>(arg[i]);
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return out;
}

// SOURCE_DATE_EPOCH, when set: the run's clock stands still at that moment
// (UTC), so that the same inputs give the same bytes. Only plain decimal
// digits are a value; an empty variable counts as unset.
void take_source_date_epoch() {
    const char* v = os::getenv("SOURCE_DATE_EPOCH");
    if (!v || !*v) return;
    long long seconds = 0;
    bool number = true;
    // The scan runs to the end even once the value has stopped growing, so a stray character far
    // along is still refused, as are a sign or a space. The last digit accepted can take
    // 99999999999 to 999999999999 at most, which long long holds easily.
    for (const char* p = v; *p; ++p) {
        if (*p < '0' || *p > '9') {
            number = false;
            break;
        }
        // Any moment past 2107 is stamped as the end of 2107: stop counting there.
        if (seconds < 100000000000LL) seconds = seconds * 10 + (*p - '0');
    }
    if (!number) {
        std::fprintf(stderr, "quillboot: SOURCE_DATE_EPOCH=%s: not a number of seconds since 1970-01-01 UTC\n",
                     shown(v).c_str());
        std::exit(2);
    }
    dosfs::set_fixed_time(dosfs::utc_time(seconds));
}

}  // namespace

// Removes every "--high" by moving the other arguments down in place. The write index never passes
// the read index, so no unread argument is overwritten: with "quillboot --high -DC:\X", argc goes
// from 3 to 2 and argv[1] becomes "-DC:\X". It has to run before answer_program_options, which
// would refuse "--high" as unknown.
bool take_high_option(int& argc, char** argv) {
    bool given = false;
    int kept = 1;
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--high") == 0)
            given = true;
        else
            argv[kept++] = argv[i];
    }
    // With argc 0 there is no program name to keep, yet kept is already 1, so both are left alone.
    // Otherwise kept is at most argc, and the null lands no further than the array's own
    // terminator.
    if (argc > 0) {
        argc = kept;
        argv[kept] = nullptr;
    }
    return given;
}

// Returns only if no argument ended the program. The first match from the left decides: "--help
// --foo" prints the help with status 0, "--foo --help" ends with status 2. The clock setting is
// read last, so a bad SOURCE_DATE_EPOCH does not stop --help or --version.
void answer_program_options(int argc, char** argv) {
    os::utf8_arguments(argc, argv);
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) print_and_exit(usage_text);
        if (std::strcmp(arg, "--version") == 0) print_and_exit("quillboot " QB_VERSION "\n");
        // A bare "--" is refused too, while single-dash arguments such as -DC:\X pass through.
        if (std::strncmp(arg, "--", 2) == 0) {
            std::fprintf(stderr, "quillboot: unknown option '%s' (quillboot --help lists the options)\n",
                         shown(arg).c_str());
            std::exit(2);
        }
    }
    take_source_date_epoch();
}
