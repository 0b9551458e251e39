// Rewriting picked lines: loaders dropped, boot drive in front, DEVICE= in
// config mode, menu and memory-manager lines blanked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lines/lines.h"
#include "platform/host/host.h"
#include "testutil.h"

namespace {

constexpr std::int16_t CONFIG = STRIP_CONFIG;
constexpr std::int16_t BATCH = STRIP_BATCH;

struct StripCase {
    const char* given;  // without its line feed; the test adds one
    std::int16_t mode;
    const char* after;  // without its line feed; "" is an empty line
};

const StripCase kStrip[] = {
    // A DEVICE= line with LH in a name is caught by the LH row and kept.
    {"DEVICE=C:\\DELHI\\CD.SYS", CONFIG, "DEVICE=C:\\DELHI\\CD.SYS"},
    {"DEVICE=C:\\DELHI\\HIMEM.SYS", CONFIG, ""},
    // An empty line becomes the boot drive.
    {"", BATCH, "C:"},
    {"", CONFIG, "DEVICE=C:"},
    // The first loader found decides, even when a later one comes first.
    {"LH C:\\386LOAD PROG=D:\\X.EXE", BATCH, "D:\\X.EXE"},
    {"DEVICEHIGH=C:\\XLOAD\\A.SYS", CONFIG, "DEVICE=C:\\A.SYS"},
    {"LOADHIGH=C:\\DEVICEHIGH\\A.SYS", CONFIG, "DEVICE=C:\\DEVICEHIGH\\A.SYS"},
    // 386LOAD: blanks after PROG= skipped; own drive kept.
    {"386LOAD PROG=   D:\\X.EXE /A", BATCH, "D:\\X.EXE /A"},
    {"386LOAD PROG=\\X.EXE", BATCH, "C:\\X.EXE"},
    {"386LOAD PROG=", CONFIG, "DEVICE=C:"},
    // LOADHI without a path: the blank, or else the last letter, becomes the root.
    {"LOADHI MOUSE", BATCH, "C:\\MOUSE"},
    {"LOADHIGH", BATCH, "C:\\"},
    {"LOADHI=MOUSE", BATCH, "C:\\=MOUSE"},
    {"LOADHIGH D:MOUSE", BATCH, "C:\\D:MOUSE"},
    // Paths without a drive after each loader.
    {"XLOAD \\NET\\A.EXE", BATCH, "C:\\NET\\A.EXE"},
    {"LH \\MOUSE\\MOUSE.COM /Y", BATCH, "C:\\MOUSE\\MOUSE.COM /Y"},
    {"LH C:\\A.EXE", CONFIG, "DEVICE=C:\\A.EXE"},
    {"DEVICE=\\DOS\\ANSI.SYS", CONFIG, "DEVICE=C:\\DOS\\ANSI.SYS"},
    {"DEVICE=D:\\DOS\\ANSI.SYS", BATCH, "D:\\DOS\\ANSI.SYS"},
    // LH not in the first place is no loader.
    {" LH C:\\MOUSE.COM", BATCH, " LH C:\\MOUSE.COM"},
    // Plain lines: the character before the first colon starts the kept text.
    {"FILES=30", CONFIG, "DEVICE=C:FILES=30"},
    {":LABEL", BATCH, ":LABEL"},
    {":", CONFIG, "DEVICE=:"},
    {"A:B:C", BATCH, "A:B:C"},
    // Everything blanked that names a menu or a memory manager, after the rewrite.
    {"SUBMENU=NET", BATCH, ""},
    {"MENUDEFAULT=CD,5", CONFIG, ""},
    {"C:\\WIN\\EMM386.EXE", BATCH, ""},
    {"LH C:\\MENUS\\A.COM", BATCH, "C:\\MENUS\\A.COM"},
    {"SHELL=C:\\HIMEM\\COMMAND.COM", CONFIG, "SHELL=C:\\HIMEM\\COMMAND.COM"},
    {"SETVER HIMEM.SYS", BATCH, "SETVER HIMEM.SYS"},
};

// Drive C: is an empty folder: a batch line's program is looked up along the
// PATH and found nowhere, so the rules alone decide.
class Strip : public ::testing::TestWithParam<StripCase> {
protected:
    void SetUp() override { host::set_drive('C', host::make_folder_drive(dir_.path())); }
    void TearDown() override { host::reset_drives(); }
    testutil::TempDir dir_;
};

TEST_P(Strip, RewritesInPlace) {
    const StripCase& c = GetParam();
    char line[LINE_SIZE];
    std::memset(line, '#', sizeof line);
    std::snprintf(line, sizeof line, "%s\n", c.given);
    std::string printed;
    host::capture_console(&printed);
    strip_real_filename(line, c.mode, "C:", "C:\\autoexec.bat");
    host::capture_console(nullptr);
    EXPECT_EQ(std::string(line), std::string(c.after) + "\n") << c.given;
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Strip, ::testing::ValuesIn(kStrip));

// A colon counts as a drive's only in the line's first word (no blank, tab
// or "/" before it); otherwise the line is a command without a drive, which
// starts at its first word.
const StripCase kDriveColon[] = {
    {"MSCDEX /D:MSCD001 /L:D", BATCH, "C:MSCDEX /D:MSCD001 /L:D"},
    {"MSCDEX /D:MSCD001 /L:D", CONFIG, "DEVICE=C:MSCDEX /D:MSCD001 /L:D"},
    {"BUFFERS=20 D:\\X", BATCH, "C:BUFFERS=20 D:\\X"},
    {"CTMOUSE/R2 /F:C:X", BATCH, "C:CTMOUSE/R2 /F:C:X"},
    {"PROG\tA:B", CONFIG, "DEVICE=C:PROG\tA:B"},
    {"  D:MOUSE /Y", BATCH, "D:MOUSE /Y"},
    {"A:B:C", CONFIG, "DEVICE=A:B:C"},
    {"@C:\\MOUSE\\MOUSE.COM /Y", BATCH, "C:\\MOUSE\\MOUSE.COM /Y"},
    {"  MOUSE /Y", BATCH, "C:MOUSE /Y"},
    {"\tMOUSE /Y", CONFIG, "DEVICE=C:MOUSE /Y"},
    {"@MOUSE /Y", BATCH, "C:MOUSE /Y"},
    {"@ MOUSE", BATCH, "C:MOUSE"},
    {"  ", BATCH, "C:"},
};

INSTANTIATE_TEST_SUITE_P(DriveColon, Strip, ::testing::ValuesIn(kDriveColon));

// LH without a backslash after it: the program is the first word after LH
// that is not one of LH's switches; with none, the first MOUSE as before.
const StripCase kLhProgram[] = {
    {"LH CTMOUSE /R2", BATCH, "C:CTMOUSE /R2"},
    {"LH CTMOUSE /R2", CONFIG, "DEVICE=C:CTMOUSE /R2"},
    {"lh /l:2 qmouse -z", BATCH, "C:QMOUSE -Z"},
    {"LH /L:2 QMOUSE -Z", CONFIG, "DEVICE=C:QMOUSE -Z"},
    {"LH MOUSE", BATCH, "C:MOUSE"},
    {"LH MOUSE.COM /Y", BATCH, "C:MOUSE.COM /Y"},
    {"LH /L:1 MOUSE", CONFIG, "DEVICE=C:MOUSE"},
    {"LH SMARTDRV.EXE", BATCH, "C:SMARTDRV.EXE"},
    {"LH /L:0;1,456 /S D:CTMOUSE", BATCH, "D:CTMOUSE"},
    {"LH\t/S\tCTMOUSE", BATCH, "C:CTMOUSE"},
    {"LH /L:2", BATCH, "LH /L:2"},
    {"LH /S /MOUSE", BATCH, "C:MOUSE"},
    {"LH", CONFIG, "LH"},
    {"LH EMM386.EXE", BATCH, ""},
};

INSTANTIATE_TEST_SUITE_P(LhProgram, Strip, ::testing::ValuesIn(kLhProgram));

// DEVICE=, DEVICEHIGH and XLOAD naming their driver without a path: DOS
// takes it from the root of the boot drive, unless it names its own drive.
const StripCase kDriverWithoutPath[] = {
    {"DEVICE=USBASPI.SYS /V", CONFIG, "DEVICE=C:\\USBASPI.SYS /V"},
    {"DEVICE=USBASPI.SYS /V", BATCH, "C:\\USBASPI.SYS /V"},
    {"DEVICE=  ANSI.SYS", CONFIG, "DEVICE=C:\\ANSI.SYS"},
    {"DEVICE=D:ASPI.SYS", CONFIG, "DEVICE=D:ASPI.SYS"},
    {"DEVICE=D:ASPI.SYS", BATCH, "D:ASPI.SYS"},
    {"DEVICE=", CONFIG, "DEVICE="},
    {"DEVICE=HIMEM.SYS", CONFIG, ""},
    {"DEVICEHIGH=USBASPI.EXE /W", CONFIG, "DEVICE=C:\\USBASPI.EXE /W"},
    {"DEVICEHIGH=USBASPI.EXE /W", BATCH, "C:\\USBASPI.EXE /W"},
    {"DEVICEHIGH /L:1,12048 =SETVER.EXE", CONFIG, "DEVICE=C:\\SETVER.EXE"},
    {"DEVICEHIGH /L:1,12048 =SETVER.EXE", BATCH, "C:\\SETVER.EXE"},
    {"DEVICEHIGH/L:1=ANSI.SYS", CONFIG, "DEVICE=C:\\ANSI.SYS"},
    {"DEVICEHIGH ASPICD.SYS /D:MSCD001", CONFIG, "DEVICE=C:\\ASPICD.SYS /D:MSCD001"},
    {"DEVICEHIGH /L:1 ASPICD.SYS", CONFIG, "DEVICE=C:\\ASPICD.SYS"},
    {"DEVICEHIGH SIZE=1A0 ANSI.SYS", CONFIG, "DEVICE=C:\\ANSI.SYS"},
    {"DEVICEHIGH=D:ANSI.SYS", CONFIG, "DEVICE=D:ANSI.SYS"},
    {"DEVICEHIGH /L:1", CONFIG, "DEVICEHIGH /L:1"},
    {"DEVICEHIGH=EMM386.EXE NOEMS", CONFIG, ""},
    {"XLOAD MSCDEX.EXE", BATCH, "C:\\MSCDEX.EXE"},
    {"XLOAD.EXE -Z=(2048) MSCDEX.EXE /D:MSCD001", BATCH, "C:\\MSCDEX.EXE /D:MSCD001"},
    {"XLOAD.EXE -Z=(2048) MSCDEX.EXE /D:MSCD001", CONFIG, "DEVICE=C:\\MSCDEX.EXE /D:MSCD001"},
    {"DEVICE=C:XLOAD.SYS /Z -X ASPI.SYS", CONFIG, "DEVICE=C:\\ASPI.SYS"},
    {"XLOAD -Z=(64) D:MOUSE.COM", BATCH, "D:MOUSE.COM"},
    {"XLOAD.EXE -Z", BATCH, "XLOAD.EXE -Z"},
};

INSTANTIATE_TEST_SUITE_P(DriverWithoutPath, Strip, ::testing::ValuesIn(kDriverWithoutPath));

// The line keeps its end as read: a last line without a line feed gets none,
// and a lower-case line comes back upper-cased when it is rebuilt.
struct RawCase {
    const char* given;
    std::int16_t mode;
    const char* after;
};

const RawCase kRaw[] = {
    {"DEVICE=C:\\X.SYS", CONFIG, "DEVICE=C:\\X.SYS"},
    {"LH C:\\MOUSE.COM", BATCH, "C:\\MOUSE.COM"},
    {"MOUSE", BATCH, "C:MOUSE"},
    {"LOADHIGH", BATCH, "C:\\"},
    {"LOADHI", BATCH, "C:\\"},
    {"device=c:\\dos\\ansi.sys\n", BATCH, "C:\\DOS\\ANSI.SYS\n"},
    {"\n", CONFIG, "DEVICE=C:\n"},
    {"", BATCH, "C:"},
};

class StripRaw : public ::testing::TestWithParam<RawCase> {};

TEST_P(StripRaw, KeepsTheLineEnd) {
    const RawCase& c = GetParam();
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", c.given);
    strip_real_filename(line, c.mode, "C:", "C:\\autoexec.bat");
    EXPECT_STREQ(line, c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, StripRaw, ::testing::ValuesIn(kRaw));

// 386LOAD without PROG=: one message, the line unchanged and not blanked.
struct MessageCase {
    const char* given;
    std::int16_t mode;
};

const MessageCase kNoProg[] = {
    {"DEVICE=C:\\386MAX\\386LOAD.SYS SIZE=500 C:\\SB16\\CTSB16.SYS\n", CONFIG},
    {"C:\\386MAX\\386LOAD SIZE=7488 MSCDEX.EXE\n", BATCH},
    {"DEVICE=C:\\386MAX\\386LOAD.SYS C:\\WINDOWS\\HIMEM.SYS\n", CONFIG},
    {"C:\\386MAX\\386LOAD %S %N %D PROG %X\n", BATCH},
};

class StripNoProg : public ::testing::TestWithParam<MessageCase> {};

TEST_P(StripNoProg, PrintsOnceAndKeepsTheLine) {
    const MessageCase& c = GetParam();
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", c.given);
    std::string printed;
    host::capture_console(&printed);
    strip_real_filename(line, c.mode, "C:", "C:\\autoexec.bat");
    host::capture_console(nullptr);
    EXPECT_STREQ(line, c.given);
    EXPECT_EQ(printed, "Unable to remove PROG= line in 386max loader!\n");
}

INSTANTIATE_TEST_SUITE_P(Table, StripNoProg, ::testing::ValuesIn(kNoProg));

// A rewritten line that would pass 127 characters is left as it was (then
// blanked like any other), and nothing past the 128 bytes is touched.
struct LongCase {
    std::size_t length;  // characters before the line feed
    std::int16_t mode;
    bool rewritten;
};

const LongCase kLong[] = {
    {117, CONFIG, true},                                             // 117 + 9 + line feed = 127
    {118, CONFIG, false},                                            // one more would not fit
    {126, CONFIG, false}, {124, BATCH, true},                        // 124 + 2 + line feed = 127
    {125, BATCH, false},  {126, BATCH, false}, {127, BATCH, false},  // a piece without a line feed
};

class StripLong : public ::testing::TestWithParam<LongCase> {};

TEST_P(StripLong, NeverOverruns) {
    const LongCase& c = GetParam();
    std::string given(c.length, 'A');
    if (c.length < 127) given += '\n';
    char buffer[LINE_SIZE + 16];
    std::memset(buffer, '#', sizeof buffer);
    std::memcpy(buffer, given.c_str(), given.size() + 1);
    strip_real_filename(buffer, c.mode, "C:", "C:\\autoexec.bat");
    std::string expected = c.rewritten ? std::string(c.mode ? "DEVICE=C:" : "C:") + given : given;
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_LE(std::strlen(buffer), std::size_t{127});
    for (std::size_t i = LINE_SIZE; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
}

INSTANTIATE_TEST_SUITE_P(Table, StripLong, ::testing::ValuesIn(kLong));

TEST(StripLongBlank, LongMemoryManagerLineStillBlanked) {
    char line[LINE_SIZE];
    std::string given = "C:\\WINDOWS\\HIMEM.SYS /TESTMEM:OFF" + std::string(90, ' ') + "\n";
    ASSERT_LE(given.size(), std::size_t{127});
    std::snprintf(line, sizeof line, "%s", given.c_str());
    strip_real_filename(line, CONFIG, "C:", "C:\\autoexec.bat");
    EXPECT_STREQ(line, "\n");
}

// Loaders kept (the floppy keeps the machine's memory managers): DOS's own
// loaders come back in front of the plain line with its full path; every
// other loader, and every line without one, is as when loaders are dropped.
const StripCase kKeepLoaders[] = {
    {"DEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001", CONFIG, "DEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001"},
    {"DEVICEHIGH /L:1,12048 =\\DOS\\SETVER.EXE", CONFIG, "DEVICEHIGH=C:\\DOS\\SETVER.EXE"},
    {"DEVICEHIGH=ASPICD.SYS /D:X", CONFIG, "DEVICEHIGH=C:\\ASPICD.SYS /D:X"},
    {"LH C:\\FDOS\\CTMOUSE.EXE", BATCH, "LH C:\\FDOS\\CTMOUSE.EXE"},
    {"LH /L:0;1,456 /S C:\\MOUSE\\MOUSE.COM", BATCH, "LH C:\\MOUSE\\MOUSE.COM"},
    {"LH \\MOUSE\\MOUSE.COM /Y", BATCH, "LH C:\\MOUSE\\MOUSE.COM /Y"},
    {"LOADHIGH C:\\DOS\\MSCDEX.EXE /D:MSCD001", BATCH, "LOADHIGH C:\\DOS\\MSCDEX.EXE /D:MSCD001"},
    {"LOADHIGH MOUSE.COM", BATCH, "LOADHIGH C:\\MOUSE.COM"},
    // Not DOS's loader as the line's command: dropped as always.
    {"DEVICE=C:\\DEVICEHIGH\\A.SYS", CONFIG, "DEVICE=C:\\A.SYS"},
    {"DEVICEHIGHER=C:\\A.SYS", CONFIG, "DEVICE=C:\\A.SYS"},
    {"LH C:\\A.EXE", CONFIG, "DEVICE=C:\\A.EXE"},
    {"LHX C:\\A.EXE", BATCH, "C:\\A.EXE"},
    {"DEVICE=C:\\QEMM\\LOADHI.SYS /R:1 C:\\SB16\\CTSB16.SYS", CONFIG, "DEVICE=C:\\SB16\\CTSB16.SYS"},
    {"C:\\QEMM\\LOADHI.COM /R:1 C:\\MOUSE\\MOUSE.COM", BATCH, "C:\\MOUSE\\MOUSE.COM"},
    {"C:\\NETROOM\\XLOAD.EXE -Z=(2048) C:\\DOS\\MSCDEX.EXE", BATCH, "C:\\DOS\\MSCDEX.EXE"},
    {"DEVICE=C:\\CDROM\\CD.SYS", CONFIG, "DEVICE=C:\\CDROM\\CD.SYS"},
    {"C:\\DOS\\SMARTDRV.EXE", BATCH, "C:\\DOS\\SMARTDRV.EXE"},
    // Memory managers and menu lines are still blanked.
    {"DEVICEHIGH=C:\\WINDOWS\\EMM386.EXE NOEMS", CONFIG, ""},
    {"LH C:\\MENU\\A.COM", BATCH, "LH C:\\MENU\\A.COM"},
};

class StripKeep : public Strip {};

TEST_P(StripKeep, KeepsDosLoaders) {
    const StripCase& c = GetParam();
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s\n", c.given);
    strip_real_filename(line, c.mode, "C:", "C:\\autoexec.bat", Loaders::Keep);
    EXPECT_EQ(std::string(line), std::string(c.after) + "\n") << c.given;
}

INSTANTIATE_TEST_SUITE_P(Table, StripKeep, ::testing::ValuesIn(kKeepLoaders));

// A line that cannot take its loader back within 127 characters (the boot
// drive added in front of the path) stays plain.
TEST(StripKeepLoaders, LoaderThatDoesNotFitIsLeftOff) {
    char line[LINE_SIZE];
    std::string path = "\\" + std::string(108, 'A') + "\\M.SYS";
    std::string given = "DEVICEHIGH=" + path + "\n";
    ASSERT_EQ(given.size(), std::size_t{127});
    std::snprintf(line, sizeof line, "%s", given.c_str());
    strip_real_filename(line, CONFIG, "C:", "C:\\autoexec.bat", Loaders::Keep);
    EXPECT_EQ(std::string(line), "DEVICE=C:" + path + "\n");
}

// The memory managers' own lines: full path, switches kept, never blanked.
const StripCase kManagerLines[] = {
    {"DEVICE=C:\\FDOS\\HIMEMX.EXE", CONFIG, "DEVICE=C:\\FDOS\\HIMEMX.EXE"},
    {"DEVICE=\\FDOS\\JEMM386.EXE X=TEST NOEMS", CONFIG, "DEVICE=C:\\FDOS\\JEMM386.EXE X=TEST NOEMS"},
    {"DEVICE=HIMEM.SYS /TESTMEM:OFF", CONFIG, "DEVICE=C:\\HIMEM.SYS /TESTMEM:OFF"},
    {"DEVICE=D:\\DOS\\EMM386.EXE RAM", CONFIG, "DEVICE=D:\\DOS\\EMM386.EXE RAM"},
};

class ManagerLine : public ::testing::TestWithParam<StripCase> {};

TEST_P(ManagerLine, KeepsTheManager) {
    const StripCase& c = GetParam();
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s\n", c.given);
    rewrite_manager_line(line, "C:");
    EXPECT_EQ(std::string(line), std::string(c.after) + "\n") << c.given;
}

INSTANTIATE_TEST_SUITE_P(Table, ManagerLine, ::testing::ValuesIn(kManagerLines));

}  // namespace
