// The CD-ROM detector: extension line, forced buffer count, Windows 95 copy,
// device name, driver directory and the copy of the directory's lines.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "detect/machine.h"

namespace {

using detect_test::Machine;
using testutil::crlf;

// One run of the detector: the two configuration files going in, and the two working files and
// foundmsc expected out. Texts use plain line feeds; the test compares them in their CR LF form.
struct CdCase {
    const char* name;
    const char* config;
    const char* autoexec;
    // 0 stands for the first pass and 1 for the second, the one where the Windows 95 copy may
    // replace MSCDEX.
    int scancount;
    bool windows_copy;  // C:\WINDOWS\COMMAND\MSCDEX.EXE exists
    // An empty string means the working file exists but holds nothing; a file that was not created
    // reads back differently.
    const char* want_autoexec;
    const char* want_config;
    // 1 when an extension line was picked, even if no driver line was found for it; otherwise 0.
    int want_foundmsc;
};
// GoogleTest calls this to show a parameter; without it the struct would be dumped as raw bytes.
void PrintTo(const CdCase& c, std::ostream* os) { *os << c.name; }

// The rows expect "4 " written over the two characters after /M:, and then a line feed added. So
// /M:10 becomes /M:4 and a space, its own line feed stays, and the line ends in two; in /M:8 the
// second character is the line feed itself, so one remains. /M:100 keeps its last 0 as /M:4 0. A
// line without the switch gets /M:4 at its end. The name after /D: is cut to 19 characters for the
// search in CONFIG.SYS, so ABCDEFGHIJKLMNOPQRSXYZ finds the driver named
// ABCDEFGHIJKLMNOPQRSTUVWXYZ.
const CdCase kCases[] = {
    {"WorkedExampleFirstPass",
     "DEVICE=C:\\DOS\\HIMEM.SYS\n"
     "DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001\n"
     "DEVICE=C:\\CDROM\\CDSETUP.SYS\n"
     "DEVICE=C:\\CDROM\\POWER.EXE\n"
     "rem DEVICE=C:\\CDROM\\OLD.SYS\n",
     "PROMPT $P$G\n"
     "REM C:\\OLDCD\\MSCDEX.EXE /D:OLDCD\n"
     "LH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10\n",
     0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4 \n\n",
     "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\nDEVICE=C:\\CDROM\\CDSETUP.SYS\n", 1},
    {"WorkedExampleSecondPassWindowsCopy", "", "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 1, true,
     "C:\\WINDOWS\\COMMAND\\MSCDEX.EXE /D:MSCD001 /M:4\n", "", 1},
    {"SecondPassWithoutWindowsCopy", "", "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 1, false,
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "", 1},
    {"FirstPassNeverUsesWindowsCopy", "", "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0, true,
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "", 1},
    {"WindowsCopyKeepsSwitchesAndBothLineFeeds", "", "LOADHIGH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:8 /L:E\n", 1, true,
     "C:\\WINDOWS\\COMMAND\\MSCDEX.EXE /D:MSCD001 /M:4 /L:E\n\n", "", 1},
    {"WorkedExampleCorelcdx", "", "C:\\COREL\\CORELCDX.COM /M:12 /D:MSCD001\n", 0, false,
     "C:\\COREL\\CORELCDX.COM /M:4  /D:MSCD001\n\n", "", 1},
    {"MscdexWinsOverEarlierCorelcdx", "", "C:\\COREL\\CORELCDX.COM /D:COREL\nC:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0,
     false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "", 1},
    {"OnlyFirstOfTwoMscdexLines", "", "C:\\DOS\\MSCDEX.EXE /D:ONE\nC:\\DOS\\MSCDEX.EXE /D:TWO\n", 0, false,
     "C:\\DOS\\MSCDEX.EXE /D:ONE /M:4\n", "", 1},
    {"RemarksAndLabelsPassedOver", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n",
     "rem c:\\dos\\mscdex.exe /d:mscd001\n:Mscdex\nREMARK MSCDEX\n", 0, false, "", "", 0},
    {"LowerCaseLineIsUpperCased", "device=c:\\cdrom\\cdrom.sys /d:mscd001\n", "c:\\dos\\mscdex.exe /d:mscd001 /m:8\n",
     0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4 \n", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n", 1},
    {"ThirdCharacterOfValueStays", "", "C:\\DOS\\MSCDEX.EXE /M:100 /D:X\n", 0, false,
     "C:\\DOS\\MSCDEX.EXE /M:4 0 /D:X\n\n", "", 1},
    {"SwitchAsLastText", "", "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4 \n",
     "", 1},
    {"SwitchAsLastTextWithoutLineFeed", "", "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:", 0, false,
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4 \n", "", 1},
    {"SwitchWithOneDigitAtEnd", "", "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:9", 0, false,
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4 \n", "", 1},
    {"LastLineWithoutLineFeed", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n", "C:\\DOS\\MSCDEX.EXE /D:MSCD001", 0, false,
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n", 1},
    {"NoDeviceSwitch", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n", "C:\\DOS\\MSCDEX.EXE /M:8\n", 0, false,
     "C:\\DOS\\MSCDEX.EXE /M:4 \n", "", 1},
    {"EmptyDeviceName", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n", "C:\\DOS\\MSCDEX.EXE /D: /M:8\n", 0, false,
     "C:\\DOS\\MSCDEX.EXE /D: /M:4 \n", "", 1},
    {"TwoDeviceSwitchesFollowOnlyTheFirst",
     "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\nDEVICE=C:\\OTHER\\OTHER.SYS /D:MSCD002\n"
     "DEVICE=C:\\CDROM\\SECOND.SYS /D:MSCD002\n",
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /D:MSCD002\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /D:MSCD002 /M:4\n",
     "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\nDEVICE=C:\\CDROM\\SECOND.SYS /D:MSCD002\n", 1},
    {"DeviceNameOnlyInRemarks", "REM DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n:MSCD001\nDEVICE=C:\\CDROM\\X.SYS\n",
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "", 1},
    {"DriverInRootDirectory",
     "DEVICE=C:\\CDROM.SYS /D:MSCD001\nFILES=30\ndevicehigh=c:\\dos\\setver.exe\n"
     "DEVICE=C:\\UTIL\\POWER.EXE\nrem device=c:\\x.sys\n",
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n",
     "DEVICE=C:\\CDROM.SYS /D:MSCD001\nDEVICE=C:\\DOS\\SETVER.EXE\n", 1},
    // A driver named without a path: only its own line, from the root.
    {"DriverWithoutPathWrittenAlone",
     "DEVICE=C:\\DOS\\SETVER.EXE\nDEVICEHIGH /L:2 =MTMCDAI.SYS /D:MSCD001\nINSTALL=C:\\DOS\\SHARE.EXE\n",
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n",
     "DEVICE=C:\\MTMCDAI.SYS /D:MSCD001\n", 1},
    {"DriverWithOwnDriveWithoutPath", "DEVICE=C:\\DOS\\SETVER.EXE\nDEVICE=D:MTMCDAI.SYS /D:MSCD001\n",
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "", 1},
    // ECHO lines are passed over; the real line below is picked.
    {"EchoLineAboveExtensionLine", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n",
     "ECHO STARTING CD DRIVER (MSCDEX)\n@echo Loading mscdex\nMSCDEX /D:MSCD001 /L:D\n", 0, false,
     "C:MSCDEX /D:MSCD001 /L:D /M:4\n", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n", 1},
    {"DirectoryNameHoldsPower", "DEVICE=C:\\POWERCD\\CD.SYS /D:MSCD001\nDEVICE=C:\\POWERCD\\X.SYS\n",
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "", 1},
    {"OtherDriversAndLongerPathsCopied",
     "DEVICEHIGH /L:1,12048 =\\CDROM\\CDROM.SYS /D:MSCD001\nDEVICE=C:\\APPS\\CDROM\\X.SYS\n"
     "DEVICE=C:\\CDROMX\\Y.SYS\nINSTALL=C:\\CDROM\\CDTSR.EXE\n",
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n",
     "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\nDEVICE=C:\\APPS\\CDROM\\X.SYS\nDEVICE=C:\\CDROM\\CDTSR.EXE\n", 1},
    {"NameFoundInsideDriverPath",
     "DEVICE=C:\\CDROM\\CDROM.SYS /D:CDROM\nDEVICEHIGH=C:\\CDROM\\CDSETUP.SYS\nDEVICE=D:\\CDROM\\X.SYS\n",
     "C:\\DOS\\MSCDEX.EXE /D:CDROM\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:CDROM /M:4\n",
     "DEVICE=C:\\CDROM\\CDROM.SYS /D:CDROM\n", 1},
    {"RewritingRemovesDeviceName", "DEVICE=C:\\WINDOWS\\EMM386.EXE I=MSCD001\nDEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n",
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "", 1},
    {"OnlyFirstDriverLineGivesDirectory",
     "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\nDEVICE=C:\\ALT\\ALT.SYS /D:MSCD001\n", "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n",
     0, false, "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n", 1},
    // FreeDOS's extensions, where neither MSCDEX nor CORELCDX stands.
    {"ShsucdxWithItsDriverHigh", "DEVICE=C:\\FDOS\\HIMEMX.EXE\nDEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001\n",
     "LH C:\\CDROM\\SHSUCDX.COM /D:MSCD001\nLH C:\\FDOS\\CTMOUSE.EXE\n", 0, false,
     "C:\\CDROM\\SHSUCDX.COM /D:MSCD001 /M:4\n", "DEVICE=C:\\CDROM\\UDVD2.SYS /D:MSCD001\n", 1},
    {"ShsucdxOptionalDriverWithLetter", "DEVICE=C:\\DRIVERS\\XCDROM.SYS /D:FDCD0001\n",
     "C:\\FDOS\\SHSUCDX.COM /D:?FDCD0001,D /M:12\n", 0, false, "C:\\FDOS\\SHSUCDX.COM /D:?FDCD0001,D /M:4 \n\n",
     "DEVICE=C:\\DRIVERS\\XCDROM.SYS /D:FDCD0001\n", 1},
    {"ShsucdxSecondPassKeepsItsOwnProgram", "", "C:\\FDOS\\SHSUCDX.COM /D:MSCD001\n", 1, true,
     "C:\\FDOS\\SHSUCDX.COM /D:MSCD001 /M:4\n", "", 1},
    {"MscdexWinsOverEarlierShsucdx", "", "C:\\FDOS\\SHSUCDX.COM /D:FD\nC:\\DOS\\MSCDEX.EXE /D:MSCD001\n", 0, false,
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n", "", 1},
    {"CorelcdxWinsOverEarlierShsucdx", "", "C:\\FDOS\\SHSUCDX.COM /D:FD\nC:\\COREL\\CORELCDX.COM /D:MSCD001\n", 0,
     false, "C:\\COREL\\CORELCDX.COM /D:MSCD001 /M:4\n", "", 1},
    {"ShsucdxInRemarkPassedOver", "DEVICE=C:\\CDROM\\UDVD2.SYS /D:MSCD001\n", "REM C:\\FDOS\\SHSUCDX.COM /D:MSCD001\n",
     0, false, "", "", 0},
    {"DeviceNameLongerThanNineteenIsCut", "DEVICE=C:\\CD\\CD.SYS /D:ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
     "C:\\DOS\\MSCDEX.EXE /D:ABCDEFGHIJKLMNOPQRSXYZ\n", 0, false,
     "C:\\DOS\\MSCDEX.EXE /D:ABCDEFGHIJKLMNOPQRSXYZ /M:4\n", "DEVICE=C:\\CD\\CD.SYS /D:ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
     1},
};

// The fixture has no state of its own; each case builds its Machine in the test body, so no case
// sees another's files.
class CdDriver : public ::testing::TestWithParam<CdCase> {};

// Runs one row from start to end: writes the input files, opens the streams, calls the detector,
// closes the streams and compares what reached the disk.
TEST_P(CdDriver, WritesExpectedLines) {
    const CdCase& c = GetParam();
    Machine m;
    m.write("CONFIG.SYS", c.config);
    m.write("AUTOEXEC.BAT", c.autoexec);
    // Present in a first-pass row too: FirstPassNeverUsesWindowsCopy has the file in place and
    // still expects C:\DOS\MSCDEX.EXE.
    if (c.windows_copy) m.write("WINDOWS/COMMAND/MSCDEX.EXE", "MZ");
    // Rows with scancount 1 read CONFIG.SYS and AUTOEXEC.BAT as well; here the pass is told to the
    // detector by the counter alone.
    m.open_first_pass();
    m.run.scancount = static_cast<std::int16_t>(c.scancount);
    // 7 is neither of the expected values, so a call that left the flag alone would fail in any
    // row.
    m.run.foundmsc = 7;  // cleared by every call
    parse_cd_driver(m.run);
    // The streams are closed before the working files are read back, as text still buffered in
    // them could be missing from the comparison.
    m.close();
    EXPECT_EQ(m.working_autoexec(), crlf(c.want_autoexec));
    EXPECT_EQ(m.working_config(), crlf(c.want_config));
    EXPECT_EQ(m.run.foundmsc, c.want_foundmsc);
    // No row expects a message, so any output counts as a failure.
    EXPECT_EQ(m.console(), "");
}

// Each row's name becomes the last part of the test's name, so it must be unique in the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CdDriver, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines that would grow past 127 characters are cut to 126 and end in a
// line feed, so the next line written starts on its own line.
struct LongCase {
    const char* name;
    // A std::string, unlike the texts of CdCase, because long_cases builds it at run time.
    std::string autoexec;
    int scancount;
    // Must be exactly 126 characters, which the test asserts before it compares, so a wrongly
    // built case is not taken for a wrong result.
    std::string want_line;  // without its line feed
};
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

// Fills with X between head and tail until the whole is len characters; a text already that long
// comes back uncut.
std::string pad(std::string head, std::size_t len, const std::string& tail = "") {
    while (head.size() + tail.size() < len) head += 'X';
    return head + tail;
}

std::vector<LongCase> long_cases() {
    std::string forced = pad("C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10 /E:", 126);  // 126 + LF = 127
    std::string forced_result = forced;
    // The search gives the start of /M: and 3 skips to its value; two characters replace two, so
    // the line stays at 126.
    forced_result.replace(forced.find("/M:") + 3, 2, "4 ");
    // The first piece is full before /M:4 is added, so the switch is cut off again and only the
    // first 126 characters are expected.
    std::string piece = pad("C:\\DOS\\MSCDEX.EXE /D:MSCD001 /E:", 140);  // read as 127 + 13
    // Replacing the 13 characters of C:\MSCDEX.EXE with the 29 of the Windows path takes 120 to
    // 136, and the added " /M:4" makes it 141, which is cut to 126.
    std::string windows = pad("C:\\MSCDEX.EXE /D:MSCD001 /E:", 120);
    return {
        {"SwitchForcedOnFullLine", forced + "\n", 0, forced_result},
        {"SwitchAppendedToFirstPiece", piece + "\n", 0, piece.substr(0, 126)},
        {"WindowsCopyLengthensLine", windows + "\n", 1,
         ("C:\\WINDOWS\\COMMAND\\MSCDEX.EXE" + windows.substr(windows.find(' ')) + " /M:4").substr(0, 126)},
    };
}

class CdDriverLongLine : public ::testing::TestWithParam<LongCase> {};

TEST_P(CdDriverLongLine, CutToOneLine) {
    const LongCase& c = GetParam();
    Machine m;
    m.write("CONFIG.SYS", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n");
    m.write("AUTOEXEC.BAT", c.autoexec);
    // In place for every case, but only the one with scancount 1 expects its path in the result.
    m.write("WINDOWS/COMMAND/MSCDEX.EXE", "MZ");
    m.open_first_pass();
    m.run.scancount = static_cast<std::int16_t>(c.scancount);
    parse_cd_driver(m.run);
    m.close();
    ASSERT_EQ(c.want_line.size(), 126u);
    EXPECT_EQ(m.working_autoexec(), crlf(c.want_line + "\n"));
    // The driver must still be found, so /D:MSCD001 has to be read correctly from the overlong
    // line.
    EXPECT_EQ(m.working_config(), crlf("DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n"));
}

INSTANTIATE_TEST_SUITE_P(Table, CdDriverLongLine, ::testing::ValuesIn(long_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
