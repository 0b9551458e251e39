// Whole runs on a FreeDOS machine (SHSUCDX, HIMEMX, JEMM386, drivers loaded
// high), an MS-DOS machine with MSCDEX and a machine without a memory
// manager, each with and without --high; and the finished screen's line for
// a CD-ROM driver without extensions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_util.h"

namespace {

using testutil::crlf;
using Lines = std::vector<std::string>;

std::string sh(const std::string& cmd) { return testutil::shell(cmd).out; }

// Holds one machine's start-up files and what the floppy must hold for them in both modes. The
// order of the lists counts, since they are initialised by position.
struct Machine {
    const char* name;
    Lines config, autoexec;
    Lines plain_config, plain_autoexec;  // the floppy's files without --high
    Lines high_config, high_autoexec;    // with --high
};

// Without the option both memory managers and the DOS= line go and the loaders become plain. With
// it they stay, and SHELL= is dropped either way. SHSUCDX gets /M:4 added at its end and is moved
// ahead of PATH. Since it had no /M of its own, no space or empty line follows it, unlike the
// MSCDEX line of the next machine.
const Machine kFreeDos = {
    "FreeDos",
    {"DEVICE=C:\\FDOS\\HIMEMX.EXE", "DEVICE=C:\\FDOS\\JEMM386.EXE X=TEST I=TEST NOVME", "DOS=HIGH,UMB",
     "SHELL=C:\\FDOS\\COMMAND.COM C:\\FDOS /E:1024 /P", "DEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PATH C:\\FDOS\\BIN", "LH C:\\CDROM\\SHSUCDX.COM /D:MSCD001", "LH C:\\FDOS\\CTMOUSE.EXE"},
    {"DEVICE=C:\\CDROM\\UDVD2.SYS /D:MSCD001", "FILES=40", "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "C:\\CDROM\\SHSUCDX.COM /D:MSCD001 /M:4", "PATH C:\\FDOS\\BIN",
     "C:\\FDOS\\CTMOUSE.EXE", "C:"},
    {"DEVICE=C:\\FDOS\\HIMEMX.EXE", "DEVICE=C:\\FDOS\\JEMM386.EXE X=TEST I=TEST NOVME", "DOS=HIGH,UMB",
     "DEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001", "FILES=40", "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "LH C:\\CDROM\\SHSUCDX.COM /D:MSCD001 /M:4", "PATH C:\\FDOS\\BIN",
     "LH C:\\FDOS\\CTMOUSE.EXE", "C:"},
};

// Memory regions aren't carried over even with --high: "DEVICEHIGH /L:1,12048 =C:\..." becomes
// "DEVICEHIGH=C:\..." and "LH /L:1" becomes "LH". The mouse line keeps its spelling LOADHIGH. The
// space after /M:4 and the empty line behind it appear where an existing /M:10 was replaced, in
// both modes.
const Machine kMsDos = {
    "MsDosWithMscdex",
    {"DEVICE=C:\\DOS\\HIMEM.SYS", "DEVICE=C:\\DOS\\EMM386.EXE NOEMS", "DOS=HIGH,UMB",
     "DEVICEHIGH /L:1,12048 =C:\\CDROM\\CDROM.SYS /D:MSCD001", "FILES=30"},
    {"LH /L:1 C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10", "LOADHIGH C:\\MOUSE\\MOUSE.COM", "PATH C:\\DOS"},
    {"DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001", "FILES=40", "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4 ", "", "PATH C:\\DOS",
     "C:\\MOUSE\\MOUSE.COM", "C:"},
    {"DEVICE=C:\\DOS\\HIMEM.SYS", "DEVICE=C:\\DOS\\EMM386.EXE NOEMS", "DOS=HIGH,UMB",
     "DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001", "FILES=40", "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "LH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4 ", "", "PATH C:\\DOS",
     "LOADHIGH C:\\MOUSE\\MOUSE.COM", "C:"},
};

// No memory manager: --high changes nothing, DOS= and the loaders included.
const Machine kNoManager = {
    "NoMemoryManager",
    {"DOS=HIGH", "DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001"},
    {"LH C:\\DOS\\MSCDEX.EXE /D:MSCD001", "LH C:\\MOUSE\\MOUSE.COM"},
    {"DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001", "FILES=40", "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4", "C:\\MOUSE\\MOUSE.COM",
     "C:"},
    {"DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001", "FILES=40", "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4", "C:\\MOUSE\\MOUSE.COM",
     "C:"},
};

// Just the start of the message. The three machines all have extensions for their driver, so their
// runs must not show it.
const char kMissingCd[] = "No CD-ROM support on this boot disk";

// The parameter is a pointer to one of the constants above, so nothing is copied and the machine
// outlives the tests.
class HighRun : public ::testing::TestWithParam<const Machine*>, protected e2e::Drives {
protected:
    void SetUp() override { machine(GetParam()->config, GetParam()->autoexec); }
    std::string mtype(const std::string& file) { return sh("mtype -i " + img + " ::" + file); }
    // A run to a finished floppy; its output.
    std::string finish(const std::vector<std::string>& args) {
        r.args = args;
        // Drive A: starts blank, so there is no answer for an erase question: yes, ENTER for
        // FORMAT, no more disks, and a key at the finished screen.
        r.input = "y\n\nn\n ";
        auto res = e2e::run(r);
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns a string.
        EXPECT_EQ(res.status, 0) << res.out;
        // With -n the check changes nothing, so the image is still as the program left it when the
        // tests read it.
        EXPECT_EQ(testutil::shell("fsck.fat -n " + img).status, 0);
        return res.out;
    }
};

TEST_P(HighRun, WithoutTheOption) {
    const Machine& m = *GetParam();
    std::string out = finish({});
    EXPECT_EQ(mtype("CONFIG.SYS"), crlf(m.plain_config));
    EXPECT_EQ(mtype("AUTOEXEC.BAT"), crlf(m.plain_autoexec));
    EXPECT_EQ(out.find(kMissingCd), std::string::npos) << out;
}

TEST_P(HighRun, WithTheOption) {
    const Machine& m = *GetParam();
    std::string out = finish({"--high"});
    EXPECT_EQ(mtype("CONFIG.SYS"), crlf(m.high_config));
    EXPECT_EQ(mtype("AUTOEXEC.BAT"), crlf(m.high_autoexec));
    EXPECT_EQ(out.find(kMissingCd), std::string::npos) << out;
    // The machine's own files are left as they were.
    EXPECT_EQ(testutil::read_file(c / "CONFIG.SYS"), crlf(m.config));
    // Together with the check of CONFIG.SYS this shows that the --high run edits copies and not
    // the files on C:.
    EXPECT_EQ(testutil::read_file(c / "AUTOEXEC.BAT"), crlf(m.autoexec));
}

// The option stands anywhere; the -D argument after it still counts.
TEST_P(HighRun, OptionBeforeTheDirectory) {
    const Machine& m = *GetParam();
    finish({"--high", "-DC:\\GAMES\\KESTREL"});
    // Starts from the lines expected without a directory and changes just the end, so the check
    // also shows that -D leaves the loaders alone.
    Lines autoexec = m.high_autoexec;
    // The argument is split as in the flow tests: "-DC:\GAMES\KESTREL" gives the drive line "C:"
    // and then "CD \GAMES\KESTREL".
    autoexec.back() = "C:";
    autoexec.push_back("CD \\GAMES\\KESTREL");
    EXPECT_EQ(mtype("CONFIG.SYS"), crlf(m.high_config));
    EXPECT_EQ(mtype("AUTOEXEC.BAT"), crlf(autoexec));
}

// The name becomes part of the test's name, so it may hold only letters and digits and must differ
// for each machine.
INSTANTIATE_TEST_SUITE_P(Machines, HighRun, ::testing::Values(&kFreeDos, &kMsDos, &kNoManager),
                         [](const auto& info) { return std::string(info.param->name); });

// A CD-ROM driver line and no extensions: the finished screen says so and
// names the line; the floppy has no CD line.
TEST(MissingExtensions, FinishedScreenNamesTheDriverLine) {
    e2e::Drives d;
    // CDEXT.COM is given the driver's device name, but isn't one of the extensions that the
    // program knows, so the driver counts as having none.
    d.machine({"DEVICE=C:\\FDOS\\HIMEMX.EXE", "devicehigh=c:\\cdrom\\udvd2.sys /d:mscd001"},
              {"LH C:\\CDROM\\CDEXT.COM /D:MSCD001", "LH C:\\FDOS\\CTMOUSE.EXE"});
    d.r.input = "y\n\nn\n ";
    auto res = e2e::run(d.r);
    ASSERT_EQ(res.status, 0) << res.out;
    // The driver line is shown in capitals although CONFIG.SYS has it in lower case, and with its
    // DEVICEHIGH, because it names the line on C: and not one on the floppy.
    EXPECT_NE(res.out.find(std::string(kMissingCd) + ": no CD-ROM extensions were found for " +
                           "DEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001\r\n"),
              std::string::npos)
        << res.out;
    // On the finished screen, before the note on the drivers.
    EXPECT_LT(res.out.find(kMissingCd), res.out.find("This program has attempted to locate"));
    // A driver without extensions is of no use, so its line is left out. HIMEMX is missing because
    // the run has no --high.
    EXPECT_EQ(sh("mtype -i " + d.img + " ::CONFIG.SYS"), crlf({"FILES=40", "BUFFERS=40", "LASTDRIVE=Z"}));
}

TEST(MissingExtensions, NoLineWithoutADriver) {
    e2e::Drives d;
    // This machine has no CD-ROM driver to begin with, so the finished screen has nothing to
    // report.
    d.machine({"DEVICE=C:\\DOS\\SETVER.EXE"}, {"C:\\MOUSE\\MOUSE.COM"});
    d.r.input = "y\n\nn\n ";
    auto res = e2e::run(d.r);
    ASSERT_EQ(res.status, 0) << res.out;
    EXPECT_EQ(res.out.find(kMissingCd), std::string::npos) << res.out;
}

TEST(HighOption, HelpSaysWhenToUseIt) {
    e2e::Drives d;
    // No machine is set up and no input given: the help has to come out and end with 0 without
    // either.
    d.r.args = {"--help"};
    auto res = e2e::run(d.r);
    ASSERT_EQ(res.status, 0) << res.out;
    EXPECT_NE(res.out.find("--high"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("conventional memory, XMS or EMS"), std::string::npos) << res.out;
}

}  // namespace
