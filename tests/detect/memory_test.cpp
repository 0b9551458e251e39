// The high option's start of the working CONFIG file: the machine's memory
// managers and DOS= line; and the CD-ROM driver line noted when a pass has
// no CD-ROM extensions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "detect/detect.h"
#include "detect/machine.h"

namespace {

using detect_test::Machine;
using testutil::crlf;

struct ManagerCase {
    const char* name;
    const char* config;
    const char* want_config;  // what the working CONFIG file starts with
    bool kept;                // DOS's loaders stay from now on
};
void PrintTo(const ManagerCase& c, std::ostream* os) { *os << c.name; }

const ManagerCase kManagers[] = {
    {"FreeDosMachine",
     "DEVICE=C:\\FDOS\\HIMEMX.EXE\nDEVICE=C:\\FDOS\\JEMM386.EXE X=TEST\nDOS=HIGH,UMB\n"
     "DEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001\n",
     "DEVICE=C:\\FDOS\\HIMEMX.EXE\nDEVICE=C:\\FDOS\\JEMM386.EXE X=TEST\nDOS=HIGH,UMB\n", true},
    // The XMS manager first, as the EMS manager needs it; then DOS=.
    {"XmsBeforeEmsWhateverTheOrder", "dos = high\ndevice=emm386.exe noems\nDEVICE=\\DOS\\HIMEM.SYS /TESTMEM:OFF\n",
     "DEVICE=C:\\DOS\\HIMEM.SYS /TESTMEM:OFF\nDEVICE=C:\\EMM386.EXE NOEMS\nDOS = HIGH\n", true},
    {"OnlyTheFirstOfEachKind",
     "DEVICE=C:\\DOS\\HIMEM.SYS\nDEVICE=C:\\WINDOWS\\HIMEM.SYS\nDEVICE=C:\\JEMM\\JEMMEX.EXE\n"
     "DEVICE=C:\\DOS\\EMM386.EXE\nDOS=HIGH\nDOS=UMB\n",
     "DEVICE=C:\\DOS\\HIMEM.SYS\nDEVICE=C:\\JEMM\\JEMMEX.EXE\nDOS=HIGH\n", true},
    {"RemarksAndOtherLinesPassedOver",
     "REM DEVICE=C:\\DOS\\HIMEM.SYS\nSHELL=C:\\HIMEM\\COMMAND.COM\nDEVICE=C:\\HIMEMS\\CD.SYS\nDOSDATA=UMB\n"
     "DEVICE=C:\\DOS\\HIMEM.SYS\n",
     "DEVICE=C:\\DOS\\HIMEM.SYS\n", true},
    {"EmsManagerAlone", "DEVICE=C:\\JEMM\\JEMMEX.EXE\n", "DEVICE=C:\\JEMM\\JEMMEX.EXE\n", true},
    // No manager: nothing, not even the DOS= line, and the loaders go as always.
    {"NoManager", "DOS=HIGH\nDEVICEHIGH=C:\\CDROM\\CD.SYS /D:X\n", "", false},
};

class Managers : public ::testing::TestWithParam<ManagerCase> {};

TEST_P(Managers, StartTheWorkingConfig) {
    const ManagerCase& c = GetParam();
    Machine m;
    m.write("CONFIG.SYS", c.config);
    m.write("AUTOEXEC.BAT", "");
    m.open_first_pass();
    m.run.high = true;
    keep_memory_managers(m.run);
    keep_memory_managers(m.run);  // written once in a run
    m.close();
    EXPECT_EQ(m.working_config(), crlf(c.want_config));
    EXPECT_EQ(m.run.managers_kept, c.kept);
}

INSTANTIATE_TEST_SUITE_P(Table, Managers, ::testing::ValuesIn(kManagers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Managers, NothingWithoutTheOption) {
    Machine m;
    m.write("CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\nDOS=HIGH\n");
    m.write("AUTOEXEC.BAT", "");
    m.open_first_pass();
    keep_memory_managers(m.run);
    m.close();
    EXPECT_EQ(m.working_config(), "");
    EXPECT_FALSE(m.run.managers_kept);
}

// Once the managers are kept, the CD-ROM detector keeps DOS's loaders too.
TEST(Managers, CdLinesStayHigh) {
    Machine m;
    m.write("CONFIG.SYS", "DEVICE=C:\\FDOS\\HIMEMX.EXE\nDEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001\n");
    m.write("AUTOEXEC.BAT", "LOADHIGH C:\\CDROM\\SHSUCDX.COM /D:MSCD001\n");
    m.open_first_pass();
    m.run.high = true;
    keep_memory_managers(m.run);
    parse_cd_driver(m.run);
    m.close();
    EXPECT_EQ(m.working_config(), crlf("DEVICE=C:\\FDOS\\HIMEMX.EXE\nDEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001\n"));
    EXPECT_EQ(m.working_autoexec(), crlf("LOADHIGH C:\\CDROM\\SHSUCDX.COM /D:MSCD001 /M:4\n"));
}

// The Windows 95 copy of MSCDEX takes the program's place behind LH.
TEST(Managers, WindowsCopyStaysBehindTheLoader) {
    Machine m;
    m.write("CONFIG.DOS", "DEVICE=C:\\DOS\\HIMEM.SYS\n");
    m.write("AUTOEXEC.DOS", "LH /L:1 C:\\DOS\\MSCDEX.EXE /D:MSCD001\n");
    m.write("WINDOWS/COMMAND/MSCDEX.EXE", "MZ");
    m.open_second_pass();
    m.run.scancount = 1;
    m.run.high = true;
    keep_memory_managers(m.run);
    parse_cd_driver(m.run);
    m.close();
    EXPECT_EQ(m.working_autoexec(), crlf("LH C:\\WINDOWS\\COMMAND\\MSCDEX.EXE /D:MSCD001 /M:4\n"));
}

struct DriverLineCase {
    const char* name;
    const char* config;
    const char* autoexec;
    const char* want_line;  // the noted driver line, as read and upper-cased
    bool want_seen;         // extensions found
};
void PrintTo(const DriverLineCase& c, std::ostream* os) { *os << c.name; }

const DriverLineCase kDriverLines[] = {
    {"DriverWithoutExtensions",
     "FILES=30\nrem DEVICE=C:\\OLD\\CD.SYS /D:OLD\ndevicehigh=c:\\cdrom\\udvd2.sys /d:mscd001\n",
     "LH C:\\FDOS\\CTMOUSE.EXE\n", "DEVICEHIGH=C:\\CDROM\\UDVD2.SYS /D:MSCD001\n", false},
    {"DriverWithExtensions", "DEVICE=C:\\CDROM\\CD.SYS /D:MSCD001\n", "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n", "", true},
    {"NoDriverLine", "DEVICE=C:\\DOS\\SETVER.EXE\nINSTALL=C:\\X.EXE /D:Y\n", "", "", false},
};

class DriverLine : public ::testing::TestWithParam<DriverLineCase> {};

TEST_P(DriverLine, NotedForTheFinishedScreen) {
    const DriverLineCase& c = GetParam();
    Machine m;
    m.write("CONFIG.SYS", c.config);
    m.write("AUTOEXEC.BAT", c.autoexec);
    m.open_first_pass();
    parse_cd_driver(m.run);
    m.close();
    EXPECT_EQ(std::string(m.run.cd_driver_line), c.want_line);
    EXPECT_EQ(m.run.cd_extensions_seen, c.want_seen);
    EXPECT_EQ(m.console(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, DriverLine, ::testing::ValuesIn(kDriverLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
