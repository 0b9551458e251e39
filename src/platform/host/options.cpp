// --help, -h, --version and unknown --options of the host program. Every
// other argument is left to the run as it always was.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_types.h"
#include "platform/host/host.h"
#include "platform/options.h"
#include "platform/os/os.h"
#include "quillboot_version.h"

namespace {

const char usage_text[] =
    "Usage: quillboot [OPTION]... [-D<drive><directory>]\n"
    "  e.g. quillboot -c pc.vhd -a boot.img --yes '-DC:\\GAMES\\KESTREL'\n"
    "\n"
    "Makes a boot floppy for a DOS game. quillboot reads C:\\CONFIG.SYS and\n"
    "C:\\AUTOEXEC.BAT (and C:\\CONFIG.DOS and C:\\AUTOEXEC.DOS, the copies Windows 95\n"
    "set aside), picks the lines the game needs (CD-ROM, mouse, sound card, SCSI,\n"
    "disk compression, plug-and-play, video, PATH), formats the floppy in drive A:\n"
    "as a system disk and writes A:\\CONFIG.SYS and A:\\AUTOEXEC.BAT. It asks two\n"
    "yes/no questions (make a boot disk; erase the floppy) and shows FORMAT's\n"
    "prompts; answers may come from a pipe or a file, whose end answers no.\n"
    "\n"
    "Options:\n"
    "  -c, --drive-c=PATH    drive C:: a folder, or a disk image (raw MBR disk,\n"
    "                        single-volume image, VHD fixed or dynamic) or a\n"
    "                        block device such as /dev/sdb\n"
    "  -a, --drive-a=PATH    drive A:: a floppy image file (made at FORMAT when\n"
    "                        missing) or a floppy device such as /dev/fd0\n"
    "                        (default: floppy.img in the current directory)\n"
    "      --partition=N     with a partitioned disk image: the partition that is\n"
    "                        C:, 1-4 primary, 5 and up logical (default: the one\n"
    "                        DOS makes C:)\n"
    "  -y, --yes             no questions: make the disk, erase the floppy, go on\n"
    "                        at FORMAT's prompt, no other disk, no key at the end;\n"
    "                        a disk error quits; standard input is not read\n"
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
    "  --                    the arguments after it are no options\n"
    "An option overrides its variable below.\n"
    "\n"
    "Environment:\n"
    "  QUILLBOOT_DRIVE_C      drive C:, as -c (one of the two must name it): a\n"
    "                         folder, a disk image (raw MBR disk, single-volume\n"
    "                         image, VHD fixed or dynamic; through qemu-nbd also\n"
    "                         qcow2, qcow, QED, VDI, VMDK, VHDX) or a block device\n"
    "  QUILLBOOT_DRIVE_A      drive A:, as -a (default: floppy.img)\n"
    "  QUILLBOOT_C_PARTITION  the partition that is C:, as --partition; digits\n"
    "                         only, leading zeros ignored\n"
    "  SOURCE_DATE_EPOCH      seconds since 1970-01-01 UTC: the time stamped on\n"
    "                         every file written and the floppy's serial number,\n"
    "                         so that the same inputs give the same bytes\n"
    "                         (default: the clock)\n"
    "  NO_COLOR, TERM=dumb    screens without colour or cursor control\n"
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
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quillboot: cannot write to standard output: %s\n", std::strerror(errno));
        std::exit(1);
    }
    std::exit(0);
}

// An argument as it may be shown: printable ASCII only, and not too long.
std::string shown(const char* arg) {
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

// One line on standard error and status 2: nothing has been written yet.
[[noreturn]] void refuse_option(const char* option, const char* problem) {
    if (std::strcmp(problem, "unknown") == 0)
        std::fprintf(stderr, "quillboot: unknown option '%s' (quillboot --help lists the options)\n",
                     shown(option).c_str());
    else
        std::fprintf(stderr, "quillboot: option '%s' %s (quillboot --help lists the options)\n", option, problem);
    std::exit(2);
}

// SOURCE_DATE_EPOCH, when set: the run's clock stands still at that moment
// (UTC), so that the same inputs give the same bytes. Only plain decimal
// digits are a value; an empty variable counts as unset.
void take_source_date_epoch() {
    const char* v = os::getenv("SOURCE_DATE_EPOCH");
    if (!v || !*v) return;
    long long seconds = 0;
    bool number = true;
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

bool take_high_option(int& argc, char** argv) {
    bool given = false;
    int kept = 1;
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--high") == 0)
            given = true;
        else
            argv[kept++] = argv[i];
    }
    if (argc > 0) {
        argc = kept;
        argv[kept] = nullptr;
    }
    return given;
}

void answer_program_options(int& argc, char** argv) {
    os::utf8_arguments(argc, argv);
    struct ValueOption {
        char letter;  // 0: long form only
        const char* name;
        const char** value;
    };
    host::CommandLine line;
    const ValueOption value_options[] = {
        {'c', "--drive-c", &line.drive_c}, {'a', "--drive-a", &line.drive_a}, {0, "--partition", &line.partition}};
    bool yes_given = false;

    // The run sees its own arguments only, in their order, wherever the
    // options stood among them.
    int kept = 1;
    bool options_over = false;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* arg = argv[i];
        if (options_over || arg[0] != '-') {
            argv[kept++] = argv[i];
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_over = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) print_and_exit(usage_text);
        if (std::strcmp(arg, "--version") == 0) print_and_exit("quillboot " QB_VERSION "\n");
        if (std::strcmp(arg, "-y") == 0 || std::strcmp(arg, "--yes") == 0) {
            if (yes_given) refuse_option("--yes", "given twice");
            yes_given = line.yes = true;
            continue;
        }
        if (std::strncmp(arg, "--yes=", 6) == 0) refuse_option("--yes", "takes no value");

        const ValueOption* option = nullptr;
        const char* value = nullptr;  // in the same argument
        for (const ValueOption& o : value_options) {
            std::size_t n = std::strlen(o.name);
            if (std::strncmp(arg, o.name, n) == 0 && (arg[n] == 0 || arg[n] == '=')) {
                option = &o;
                if (arg[n] == '=') value = arg + n + 1;
            } else if (o.letter && arg[1] == o.letter) {
                option = &o;
                if (arg[2]) value = arg + 2;
            }
            if (option) break;
        }
        if (!option) {
            if (arg[1] == '-') refuse_option(arg, "unknown");
            argv[kept++] = argv[i];  // other single-dash arguments belong to the run
            continue;
        }
        if (!value) {
            if (i + 1 >= argc || !argv[i + 1]) refuse_option(option->name, "needs a value");
            value = argv[++i];
        }
        if (!*value) refuse_option(option->name, "has an empty value");
        if (*option->value) refuse_option(option->name, "given twice");
        *option->value = value;
    }
    argv[kept] = nullptr;
    argc = kept;
    host::set_command_line(line);
    take_source_date_epoch();
}
