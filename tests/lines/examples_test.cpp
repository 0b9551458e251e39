// Every example line of the line tests, the rewriting and the
// CD-ROM, mouse and PATH detectors keeps its result under the line rules,
// on a drive C: without the programs and on one where each program named
// without a directory stands in the root and in a PATH directory too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "lines/lines.h"
#include "platform/host/host.h"
#include "testutil.h"

namespace {

// Runs sample lines through the basic and full line tests and through strip_real_filename, and
// compares each outcome with the one in its row. The line tests see the upper-cased buffer. The
// rewriting gets the line afresh for each of two kinds of drive C: and has to give the same text
// both times without printing anything. The drive is set in the host layer and not in the fixture,
// so use() has to run before a rewriting and TearDown resets the drives for the next row.
constexpr std::int16_t CONFIG = STRIP_CONFIG;
constexpr std::int16_t BATCH = STRIP_BATCH;
// NOT_GIVEN must differ from both results, because the test compares against it to skip a check
// that the row says nothing about.
constexpr int PASSES = 1, FAILS = 0, NOT_GIVEN = -1;

struct Example {
    const char* read;   // as read, without its line feed
    // Reaches only the rewriting, as the line tests take no mode. It changes the result:
    // "C:\\DOS\\SMARTDRV.EXE" stays as it is in batch mode and gains "DEVICE=" in config mode.
    std::int16_t mode;  // the file it comes from: config or batch mode
    // Holds PASSES, FAILS or NOT_GIVEN, as does full. The two can differ: "[SB16]" passes the
    // basic test and fails the full one.
    int basic;          // the line tests on the upper-cased line
    int full;
    // An empty string is not the same as null: it expects the rewriting to leave nothing but the
    // line feed, as for the HIMEM.SYS line.
    const char* after;  // rewritten, without its line feed; null: not given
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Example. Without it a failure would show the raw bytes of the struct.
void PrintTo(const Example& e, std::ostream* os) { *os << e.read; }

// One after value serves both drives, so a bare name has to come out the same whether it is found
// in the root or nowhere: "MOUSE /Y" becomes "C:MOUSE /Y" either way.
const Example kExamples[] = {
    // The line tests.
    {"rem device=c:\\dos\\mouse.sys", CONFIG, FAILS, FAILS, nullptr},
    {"REMOUSE.COM", BATCH, FAILS, FAILS, nullptr},
    {" REM DEVICE=C:\\DOS\\SETVER.EXE", CONFIG, PASSES, PASSES, nullptr},
    {":MOUSE", BATCH, FAILS, FAILS, nullptr},
    {"[SB16]", CONFIG, PASSES, FAILS, nullptr},
    {"MENUITEM=CDROM, CD-ROM support", CONFIG, PASSES, FAILS, nullptr},
    {"DEVICE=C:\\MENU\\MSCDEX.EXE", CONFIG, PASSES, FAILS, nullptr},
    {"device=c:\\windows\\himem.sys", CONFIG, PASSES, PASSES, nullptr},
    // The rewriting.
    {"DEVICEHIGH /L:1,12048 =C:\\DOS\\SETVER.EXE", CONFIG, NOT_GIVEN, NOT_GIVEN, "DEVICE=C:\\DOS\\SETVER.EXE"},
    {"DEVICEHIGH /L:1,12048 =C:\\DOS\\SETVER.EXE", BATCH, NOT_GIVEN, NOT_GIVEN, "C:\\DOS\\SETVER.EXE"},
    {"DEVICEHIGH=D:\\CDROM\\CDROM.SYS /D:MSCD001", CONFIG, NOT_GIVEN, NOT_GIVEN,
     "DEVICE=D:\\CDROM\\CDROM.SYS /D:MSCD001"},
    {"DEVICEHIGH=\\CDROM\\CDROM.SYS /D:MSCD001", CONFIG, NOT_GIVEN, NOT_GIVEN,
     "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001"},
    {"LH /L:0;1,456 /S C:\\MOUSE\\MOUSE.COM", BATCH, NOT_GIVEN, NOT_GIVEN, "C:\\MOUSE\\MOUSE.COM"},
    {"LOADHIGH C:\\DOS\\MSCDEX.EXE /D:MSCD001", BATCH, NOT_GIVEN, NOT_GIVEN, "C:\\DOS\\MSCDEX.EXE /D:MSCD001"},
    {"LOADHIGH MOUSE.COM", BATCH, NOT_GIVEN, NOT_GIVEN, "C:\\MOUSE.COM"},
    {"C:\\NETROOM\\XLOAD.EXE -Z=(2048) C:\\DOS\\MSCDEX.EXE /D:MSCD001", BATCH, NOT_GIVEN, NOT_GIVEN,
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001"},
    {"DEVICE=C:\\386MAX\\386LOAD.SYS SIZE=500 PROG=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0", CONFIG, NOT_GIVEN, NOT_GIVEN,
     "DEVICE=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0"},
    {"DEVICE=C:\\QEMM\\LOADHI.SYS /R:1 C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0", CONFIG, NOT_GIVEN, NOT_GIVEN,
     "DEVICE=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0"},
    {"C:\\386MAX\\386LOAD SIZE=7488 PROG=MSCDEX.EXE /D:MSCD001", BATCH, NOT_GIVEN, NOT_GIVEN,
     "C:MSCDEX.EXE /D:MSCD001"},
    {"DEVICE=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0", CONFIG, NOT_GIVEN, NOT_GIVEN,
     "DEVICE=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0"},
    {"DEVICE=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0", BATCH, NOT_GIVEN, NOT_GIVEN, "C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0"},
    {" DEVICE=C:\\SB16\\DRV\\CTSB16.SYS", CONFIG, NOT_GIVEN, NOT_GIVEN, " DEVICE=C:\\SB16\\DRV\\CTSB16.SYS"},
    {"C:\\DOS\\SMARTDRV.EXE", BATCH, NOT_GIVEN, NOT_GIVEN, "C:\\DOS\\SMARTDRV.EXE"},
    {"C:\\DOS\\SMARTDRV.EXE", CONFIG, NOT_GIVEN, NOT_GIVEN, "DEVICE=C:\\DOS\\SMARTDRV.EXE"},
    {"INSTALL=C:\\DOS\\SHARE.EXE", CONFIG, NOT_GIVEN, NOT_GIVEN, "DEVICE=C:\\DOS\\SHARE.EXE"},
    {"MOUSE /Y", BATCH, NOT_GIVEN, NOT_GIVEN, "C:MOUSE /Y"},
    {"SET BLASTER=A220 I5 D1 H5 P330 T6", BATCH, NOT_GIVEN, NOT_GIVEN, "SET BLASTER=A220 I5 D1 H5 P330 T6"},
    {"C:\\SB16\\SB16SET /P /Q", BATCH, NOT_GIVEN, NOT_GIVEN, "C:\\SB16\\SB16SET /P /Q"},
    {"SHELL=C:\\DOS\\COMMAND.COM C:\\DOS\\ /E:1024 /P", CONFIG, NOT_GIVEN, NOT_GIVEN,
     "SHELL=C:\\DOS\\COMMAND.COM C:\\DOS\\ /E:1024 /P"},
    {"SHELL=C:\\DOS\\COMMAND.COM C:\\DOS\\ /E:1024 /P", BATCH, NOT_GIVEN, NOT_GIVEN,
     "SHELL=C:\\DOS\\COMMAND.COM C:\\DOS\\ /E:1024 /P"},
    {"DEVICE=C:\\WINDOWS\\HIMEM.SYS", CONFIG, NOT_GIVEN, NOT_GIVEN, ""},
    {"DEVICEHIGH=C:\\WINDOWS\\EMM386.EXE NOEMS", CONFIG, NOT_GIVEN, NOT_GIVEN, ""},
    {"MENUITEM=CDROM, CD-ROM SUPPORT", BATCH, NOT_GIVEN, NOT_GIVEN, ""},
    {"[COMMON]", CONFIG, NOT_GIVEN, NOT_GIVEN, ""},
    // The CD-ROM detector's worked examples.
    {"PROMPT $P$G", BATCH, PASSES, PASSES, nullptr},
    {"REM C:\\OLDCD\\MSCDEX.EXE /D:OLDCD", BATCH, FAILS, FAILS, nullptr},
    {"LH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10", BATCH, PASSES, NOT_GIVEN, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10"},
    {"DEVICE=C:\\DOS\\HIMEM.SYS", CONFIG, PASSES, NOT_GIVEN, nullptr},
    {"DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001", CONFIG, PASSES, NOT_GIVEN, "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001"},
    {"DEVICE=C:\\CDROM\\CDSETUP.SYS", CONFIG, PASSES, NOT_GIVEN, "DEVICE=C:\\CDROM\\CDSETUP.SYS"},
    {"DEVICE=C:\\CDROM\\POWER.EXE", CONFIG, PASSES, NOT_GIVEN, nullptr},
    {"rem DEVICE=C:\\CDROM\\OLD.SYS", CONFIG, FAILS, FAILS, nullptr},
    {"C:\\DOS\\MSCDEX.EXE /D:MSCD001", BATCH, PASSES, NOT_GIVEN, "C:\\DOS\\MSCDEX.EXE /D:MSCD001"},
    {"C:\\COREL\\CORELCDX.COM /M:12 /D:MSCD001", BATCH, PASSES, NOT_GIVEN, "C:\\COREL\\CORELCDX.COM /M:12 /D:MSCD001"},
    // The mouse and PATH detectors' examples.
    {"DEVICE=C:\\MOUSE\\MOUSE.SYS", CONFIG, NOT_GIVEN, NOT_GIVEN, "DEVICE=C:\\MOUSE\\MOUSE.SYS"},
    {"DEVICEHIGH=C:\\MOUSE\\MOUSE.SYS", CONFIG, NOT_GIVEN, NOT_GIVEN, "DEVICE=C:\\MOUSE\\MOUSE.SYS"},
    {"DEVICE=C:\\MOUSE\\MOUSE.SYS /Y", CONFIG, NOT_GIVEN, NOT_GIVEN, nullptr},
    {"DEVICE=C:\\MOUSE\\MSM.SYS", CONFIG, NOT_GIVEN, NOT_GIVEN, nullptr},
    {"LH C:\\MOUSE\\MOUSE.COM /Y", BATCH, PASSES, NOT_GIVEN, "C:\\MOUSE\\MOUSE.COM /Y"},
    {"SET MOUSE=C:\\MOUSE", BATCH, NOT_GIVEN, NOT_GIVEN, "SET MOUSE=C:\\MOUSE"},
    {"PATH C:\\DOS;C:\\MOUSE", BATCH, PASSES, NOT_GIVEN, nullptr},
    {"path c:\\dos;c:\\windows", BATCH, PASSES, NOT_GIVEN, nullptr},
    {"SET PATH=%PATH%;C:\\GAMES", BATCH, PASSES, NOT_GIVEN, nullptr},
};

// Drive C: without the programs, or with each program the examples name
// without a directory in the root and in a directory of the PATH.
enum class DriveC { Empty, ProgramsInRootAndOnPath };

// The drive is not set up in SetUp because a single test needs two of them in turn, and a row
// without a rewriting needs none.
class Examples : public ::testing::TestWithParam<Example> {
protected:
    // Runs before the fixture's members are destroyed, so the drive is given up while dir_ still
    // owns its folder.
    void TearDown() override { host::reset_drives(); }

    // Replaces the folder first and the drive last, so nothing may read C: in between.
    void use(DriveC kind) {
        dir_ = std::make_unique<testutil::TempDir>();
        if (kind == DriveC::ProgramsInRootAndOnPath) {
            testutil::write_file(*dir_ / "AUTOEXEC.BAT", "PATH C:\\DOS;C:\\MOUSE\r\n");
            for (const char* name : {"MOUSE.COM", "MSCDEX.EXE"}) {
                testutil::write_file(*dir_ / name, "MZ");
                // These copies are decoys. DOS comes first in the PATH, so a lookup that preferred
                // the PATH to the root would turn "MOUSE /Y" into "C:\\DOS\\MOUSE /Y" and fail the
                // row.
                testutil::write_file(*dir_ / (std::string("DOS/") + name), "MZ");
                testutil::write_file(*dir_ / (std::string("MOUSE/") + name), "MZ");
            }
        }
        host::set_drive('C', host::make_folder_drive(dir_->path()));
    }

    // Null until use() runs, and replaced at each call, so that the second drive starts without
    // files from the first.
    std::unique_ptr<testutil::TempDir> dir_;
};

TEST_P(Examples, KeepTheirResults) {
    const Example& e = GetParam();
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s\n", e.read);
    // The line tests expect upper case: "rem device=..." is only known as a remark once it reads
    // "REM DEVICE=...".
    dos::strupr(line);
    if (e.basic != NOT_GIVEN) {
        EXPECT_EQ(basic_line_test(line), e.basic == PASSES);
    }
    if (e.full != NOT_GIVEN) {
        EXPECT_EQ(full_line_test(line), e.full == PASSES);
    }
    if (!e.after) return;
    for (DriveC kind : {DriveC::Empty, DriveC::ProgramsInRootAndOnPath}) {
        use(kind);
        // The rewriting works in place and the buffer was upper-cased above, so each round starts
        // again from the line as read.
        std::snprintf(line, sizeof line, "%s\n", e.read);
        std::string printed;
        host::capture_console(&printed);
        strip_real_filename(line, e.mode, "C:", "C:\\autoexec.bat");
        // Ends the capture before printed goes out of scope, since the host was given its address.
        host::capture_console(nullptr);
        // The number in a failure message is the drive: 0 for the empty one, 1 for the one with
        // the programs.
        EXPECT_EQ(std::string(line), std::string(e.after) + "\n") << static_cast<int>(kind);
        EXPECT_EQ(printed, "");
    }
}

// No name generator is given, so tests are numbered by table position, and a row put in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, Examples, ::testing::ValuesIn(kExamples));

}  // namespace
