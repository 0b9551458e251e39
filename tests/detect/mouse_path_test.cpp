// The mouse driver and PATH detectors: which line each picks, how it is
// written, and the counters that keep a second line out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "detect/detect.h"
#include "detect/machine.h"

namespace {

using detect_test::Machine;
using testutil::crlf;

// Ends in a line feed of its own, since the console text is compared byte for byte.
const char kLoaderMessage[] = "Unable to remove PROG= line in 386max loader!\n";

struct MouseCase {
    const char* name;
    const char* config;
    const char* autoexec;
    // Counter before the call; 1 means a driver was already written, so both working files must
    // stay empty.
    int mousefound_before;
    const char* want_config;
    const char* want_autoexec;
    int want_mousefound;
    // Lines that are not picked can print too: AutoexecLoaderMessageOrder expects two messages,
    // from one remark and one live loader line, and then a third line is the one written.
    int want_messages;  // loader messages printed
};
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

const MouseCase kMouseCases[] = {
    {"ConfigDevice", "DEVICE=C:\\MOUSE\\MOUSE.SYS\n", "", 0, "DEVICE=C:\\MOUSE\\MOUSE.SYS\n", "", 1, 0},
    {"ConfigDevicehigh", "DEVICEHIGH=C:\\MOUSE\\MOUSE.SYS\n", "", 0, "DEVICE=C:\\MOUSE\\MOUSE.SYS\n", "", 1, 0},
    {"ConfigSwitchWithSlashNamesY", "DEVICE=C:\\MOUSE\\MOUSE.SYS /Y\n", "", 0, "", "", 0, 0},
    {"ConfigNameIsNotMouse", "DEVICE=C:\\MOUSE\\MSM.SYS\n", "", 0, "", "", 0, 0},
    {"ConfigLineHoldingPath", "DEVICE=C:\\PATH\\MOUSE.SYS\n", "", 0, "", "", 0, 0},
    {"ConfigLineWithoutEquals", "C:\\MOUSE\\MOUSE.SYS\n", "", 0, "", "", 0, 0},
    {"ConfigRemarkPickedBeforeLiveLine", "REM DEVICE=C:\\MOUSE\\MOUSE.SYS\nDEVICE=C:\\MOUSE\\MOUSE.SYS\n", "", 0,
     "REM DEVICE=C:\\MOUSE\\MOUSE.SYS\n", "", 1, 0},
    {"ConfigSetCommand", "SET MOUSE=C:\\MOUSE\n", "", 0, "SET MOUSE=C:\\MOUSE\n", "", 1, 0},
    {"ConfigMenuItemWrittenEmpty", "MENUITEM=MOUSE\nDEVICE=C:\\MOUSE\\MOUSE.SYS\n", "", 0, "\n", "", 1, 0},
    {"ConfigLoaderWithoutProgWrittenUnchanged", "DEVICE=C:\\386MAX\\386LOAD.SYS SIZE=9 C:\\MOUSE\\MOUSE.SYS\n", "", 0,
     "DEVICE=C:\\386MAX\\386LOAD.SYS SIZE=9 C:\\MOUSE\\MOUSE.SYS\n", "", 1, 1},
    {"ConfigWinsOverAutoexec", "DEVICE=C:\\MOUSE\\MOUSE.SYS\n", "C:\\MOUSE\\MOUSE.COM\n", 0,
     "DEVICE=C:\\MOUSE\\MOUSE.SYS\n", "", 1, 0},
    {"AutoexecLoadhigh", "", "LH C:\\MOUSE\\MOUSE.COM /Y\n", 0, "", "C:\\MOUSE\\MOUSE.COM /Y\n", 1, 0},
    {"AutoexecWhenConfigHasNone", "DEVICE=C:\\MOUSE\\MSM.SYS\n", "lh c:\\mouse\\mouse.com /y\n", 0, "",
     "C:\\MOUSE\\MOUSE.COM /Y\n", 1, 0},
    {"AutoexecSetLine", "", "SET MOUSE=C:\\MOUSE\n", 0, "", "", 0, 0},
    {"AutoexecPathLine", "", "PATH C:\\DOS;C:\\MOUSE\n", 0, "", "", 0, 0},
    {"AutoexecNameInDirectoryOnly", "", "C:\\MOUSE\\MSM.COM\n", 0, "", "", 0, 0},
    {"AutoexecCommandWithoutPath", "", "MOUSE /Y\n", 0, "", "C:MOUSE /Y\n", 1, 0},
    {"AutoexecFirstOfSeveral", "",
     "REM C:\\MOUSE\\MOUSE.COM\n:MOUSE\nSET MOUSE=C:\\MOUSE\nC:\\MOUSE\\MOUSE.COM\nC:\\MOUSE2\\MOUSE2.COM\n", 0, "",
     "C:\\MOUSE\\MOUSE.COM\n", 1, 0},
    {"AutoexecSetPrefixedCommand", "", "SETMOUSE.COM\n", 0, "", "", 0, 0},
    // The test copy is rewritten before the line test: the remark's loader
    // line prints the message, the PATH line (checked first) does not.
    {"AutoexecLoaderMessageOrder", "",
     "PATH C:\\386LOAD;C:\\MOUSE\nREM C:\\386MAX\\386LOAD SIZE=9 C:\\MOUSE\\MOUSE.COM\n"
     "C:\\386MAX\\386LOAD SIZE=9 C:\\MOUSE\\MOUSE.COM\nC:\\MOUSE\\MOUSE.COM\n",
     0, "", "C:\\MOUSE\\MOUSE.COM\n", 1, 2},
    {"CounterAlreadySet", "DEVICE=C:\\MOUSE\\MOUSE.SYS\n", "C:\\MOUSE\\MOUSE.COM\n", 1, "", "", 1, 0},
};

class MouseDriver : public ::testing::TestWithParam<MouseCase> {};

// Both working files are checked in each row, so a driver written to the wrong one, or to both,
// fails.
TEST_P(MouseDriver, WritesExpectedLines) {
    const MouseCase& c = GetParam();
    Machine m;
    m.write("CONFIG.SYS", c.config);
    m.write("AUTOEXEC.BAT", c.autoexec);
    m.open_first_pass();
    m.run.mousefound = static_cast<std::int16_t>(c.mousefound_before);
    parse_mouse_driver(m.run);
    m.close();
    EXPECT_EQ(m.working_config(), crlf(c.want_config));
    EXPECT_EQ(m.working_autoexec(), crlf(c.want_autoexec));
    EXPECT_EQ(m.run.mousefound, c.want_mousefound);
    std::string messages;
    // With a count of 0 the text stays empty, so the same check also proves a silent run.
    for (int i = 0; i < c.want_messages; ++i) messages += kLoaderMessage;
    EXPECT_EQ(m.console(), messages);
}

INSTANTIATE_TEST_SUITE_P(Table, MouseDriver, ::testing::ValuesIn(kMouseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
    const char* name;
    const char* autoexec;
    // With 1 here neither scan may write, even though that row holds both a plain line and a
    // %PATH% line.
    int foundpath_before;
    const char* want_autoexec;
    int want_foundpath;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// A line without %PATH% is preferred to one with it, wherever it stands: SET PATH=%PATH%;C:\GAMES
// above PATH C:\DOS gives only PATH C:\DOS. When there is no plain line, the first one with %PATH%
// is used. The match is on the text PATH, so SET TEMPPATH=C:\TEMP counts as a plain line and shuts
// out the real one below it.
const PathCase kPathCases[] = {
    {"PathCommand", "PATH C:\\DOS;C:\\MOUSE\n", 0, "PATH C:\\DOS;C:\\MOUSE\n", 1},
    {"LowerCaseUpperCased", "path c:\\dos;c:\\windows\n", 0, "PATH C:\\DOS;C:\\WINDOWS\n", 1},
    {"OnlyPercentLine", "SET PATH=%PATH%;C:\\GAMES\n", 0, "SET PATH=%PATH%;C:\\GAMES\n", 1},
    {"PercentLinePassedOverForPlainOne", "SET PATH=%PATH%;C:\\GAMES\nPATH C:\\DOS\n", 0, "PATH C:\\DOS\n", 1},
    {"FirstOfTwoPlainLines", "SET PATH=%PATH%;C:\\X\nPATH C:\\DOS\nPATH C:\\WINDOWS\n", 0, "PATH C:\\DOS\n", 1},
    {"FirstOfTwoPercentLines", "PATH %PATH%;C:\\A\nPATH %PATH%;C:\\B\n", 0, "PATH %PATH%;C:\\A\n", 1},
    {"OnlyRemarksAndLabels", "REM PATH C:\\DOS\n:PATH\nrem path %path%;c:\\x\n", 0, "", 0},
    {"OtherVariableHoldingPath", "SET TEMPPATH=C:\\TEMP\nPATH C:\\DOS\n", 0, "SET TEMPPATH=C:\\TEMP\n", 1},
    {"LastLineWithoutLineFeedGetsOne", "PATH C:\\DOS", 0, "PATH C:\\DOS\n", 1},
    {"CounterAlreadySet", "PATH C:\\DOS\nSET PATH=%PATH%;C:\\X\n", 1, "", 1},
};

class SearchPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SearchPath, BothScansInTurn) {
    const PathCase& c = GetParam();
    Machine m;
    // This PATH line is bait: the scans are to read AUTOEXEC.BAT alone, so it must turn up in
    // neither working file.
    m.write("CONFIG.SYS", "PATH=C:\\CONFIG\n");
    m.write("AUTOEXEC.BAT", c.autoexec);
    m.open_first_pass();
    m.run.foundpath = static_cast<std::int16_t>(c.foundpath_before);
    // Both scans share foundpath: once the first has written a line, the counter keeps the second
    // from adding another.
    parse_path(m.run);
    parse_path2(m.run);
    m.close();
    EXPECT_EQ(m.working_autoexec(), crlf(c.want_autoexec));
    EXPECT_EQ(m.working_config(), "");
    EXPECT_EQ(m.run.foundpath, c.want_foundpath);
}

INSTANTIATE_TEST_SUITE_P(Table, SearchPath, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
