// Plug-and-play, DoubleSpace, SCSI, Stacker and video utility detectors.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "detect/detect.h"
#include "detect/machine.h"

namespace {

using detect_test::Machine;
using testutil::crlf;

struct StorageCase {
    const char* name;
    // Which detector the row runs; all five share this signature, so one test body serves them
    // all.
    void (*detector)(Run&);
    // 1 appears in a single plug-and-play row, where the second pass must write nothing.
    int scancount;
    const char* config;
    const char* autoexec;
    // The plug-and-play detector falls back to this file when CONFIG.SYS has no DWCFGMG.SYS line;
    // null leaves the file out, and the detector must then write and print nothing.
    const char* config_dos;  // C:\CONFIG.DOS, null for none
    const char* want_config;
    const char* want_autoexec;
};
void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }

// The detectors differ in how many lines they take. Plug-and-play writes the first match,
// DoubleSpace the first match of each file on its own, Stacker the first DPMS.EXE and then the
// first STACHIGH.SYS, SCSI each match. SCSI tries two keywords on a line, so ASPIMA.SYS /MA120 is
// written twice, while the EMM386 line is blanked after the ASPI match and gives one empty line.
// Video output follows the keyword order S64DMODE, S64MODE, DMS, SETCRT, AUTOSYNC, not the file's,
// and C:\SETCRT\AUTOSYNC.EXE comes out twice.
const StorageCase kCases[] = {
    // plug-and-play
    {"PlugnplayFromConfig", parse_plugnplay, 0, "DEVICE=C:\\PLUGPLAY\\DRIVERS\\DOS\\DWCFGMG.SYS\n", "", nullptr,
     "DEVICE=C:\\PLUGPLAY\\DRIVERS\\DOS\\DWCFGMG.SYS\n", ""},
    {"PlugnplayRewrittenInConfigMode", parse_plugnplay, 0, "devicehigh=\\plugplay\\dwcfgmg.sys\n", "", nullptr,
     "DEVICE=C:\\PLUGPLAY\\DWCFGMG.SYS\n", ""},
    {"PlugnplayFirstOfTwo", parse_plugnplay, 0, "DEVICE=C:\\A\\DWCFGMG.SYS\nDEVICE=C:\\B\\DWCFGMG.SYS\n", "",
     "DEVICE=C:\\C\\DWCFGMG.SYS\n", "DEVICE=C:\\A\\DWCFGMG.SYS\n", ""},
    {"PlugnplaySecondPassDoesNothing", parse_plugnplay, 1, "DEVICE=C:\\PLUGPLAY\\DWCFGMG.SYS\n", "",
     "DEVICE=C:\\PLUGPLAY\\DWCFGMG.SYS\n", "", ""},
    {"PlugnplayFallbackToConfigDos", parse_plugnplay, 0, "FILES=30\n", "",
     "FILES=30\ndevicehigh=c:\\plugplay\\dwcfgmg.sys\n", "DEVICE=C:\\PLUGPLAY\\DWCFGMG.SYS\n", ""},
    {"PlugnplayNoFallbackFile", parse_plugnplay, 0, "FILES=30\n", "", nullptr, "", ""},
    {"PlugnplayFallbackWithoutLine", parse_plugnplay, 0, "FILES=30\n", "", "FILES=40\n", "", ""},
    {"PlugnplayInsideMenuBlock", parse_plugnplay, 0, "[COMMON]\nDEVICE=C:\\PLUGPLAY\\DWCFGMG.SYS\n", "", nullptr,
     "DEVICE=C:\\PLUGPLAY\\DWCFGMG.SYS\n", ""},
    {"PlugnplayPathHoldingMenu", parse_plugnplay, 0, "DEVICE=C:\\MENU\\DWCFGMG.SYS\nREM DEVICE=C:\\DWCFGMG.SYS\n", "",
     nullptr, "", ""},
    // DoubleSpace
    {"DoublespaceConfig", parse_doublespace, 0, "DEVICEHIGH=C:\\DOS\\DBLSPACE.SYS /MOVE\n", "", nullptr,
     "DEVICE=C:\\DOS\\DBLSPACE.SYS /MOVE\n", ""},
    {"DoublespaceFirstOfTwoInConfig", parse_doublespace, 0,
     "REM DEVICE=C:\\OLD\\DBLSPACE.SYS\nDEVICE=C:\\DOS\\DBLSPACE.SYS /MOVE\nDEVICE=C:\\NEW\\DBLSPACE.SYS\n", "",
     nullptr, "DEVICE=C:\\DOS\\DBLSPACE.SYS /MOVE\n", ""},
    {"DoublespaceAutoexecIndependent", parse_doublespace, 0, "DEVICE=C:\\DOS\\DBLSPACE.SYS /MOVE\n",
     "LH C:\\DOS\\DBLSPACE.EXE /MOUNT\nC:\\DOS\\DBLSPACE.EXE /X\n", nullptr, "DEVICE=C:\\DOS\\DBLSPACE.SYS /MOVE\n",
     "C:\\DOS\\DBLSPACE.EXE /MOUNT\n"},
    {"DoublespaceAutoexecOnly", parse_doublespace, 0, "", "c:\\dos\\dblspace.exe\n", nullptr, "",
     "C:\\DOS\\DBLSPACE.EXE\n"},
    // SCSI
    {"ScsiEveryAspiLineInOrder", SCSI_EXTRAS, 0,
     "DEVICE=C:\\SCSI\\ASPI4DOS.SYS /D\nFILES=30\nDEVICE=C:\\SCSI\\ASPIDISK.SYS\n", "", nullptr,
     "DEVICE=C:\\SCSI\\ASPI4DOS.SYS /D\nDEVICE=C:\\SCSI\\ASPIDISK.SYS\n", ""},
    {"ScsiRemarkNotWritten", SCSI_EXTRAS, 0, "REM DEVICE=C:\\SCSI\\ASPICD.SYS /D:ASPICD0\n:MA120\n", "", nullptr, "",
     ""},
    {"ScsiMa120Alone", SCSI_EXTRAS, 0, "devicehigh=c:\\ma120\\ma120.sys\n", "", nullptr,
     "DEVICE=C:\\MA120\\MA120.SYS\n", ""},
    {"ScsiBothKeywordsWrittenTwice", SCSI_EXTRAS, 0,
     "DEVICEHIGH=\\SCSI\\ASPIMA.SYS /MA120\nDEVICE=C:\\SCSI\\ASPI.SYS\n", "", nullptr,
     "DEVICE=C:\\SCSI\\ASPIMA.SYS /MA120\nDEVICE=C:\\SCSI\\ASPIMA.SYS /MA120\nDEVICE=C:\\SCSI\\ASPI.SYS\n", ""},
    // The second try sees the first rewriting: a blanked line has lost MA120.
    {"ScsiSecondTryOnRewrittenText", SCSI_EXTRAS, 0, "DEVICE=C:\\DOS\\EMM386.EXE ASPI MA120\n", "", nullptr, "\n", ""},
    // Stacker
    {"StackerDpmsBeforeStachigh", search_for_stacker, 0,
     "DEVICE=C:\\STACKER\\STACHIGH.SYS\nDEVICE=C:\\STACKER\\DPMS.EXE\n", "", nullptr,
     "DEVICE=C:\\STACKER\\DPMS.EXE\nDEVICE=C:\\STACKER\\STACHIGH.SYS\n", ""},
    {"StackerStachighAlone", search_for_stacker, 0, "REM DEVICE=C:\\DPMS.EXE\nDEVICE=C:\\STACKER\\STACHIGH.SYS\n", "",
     nullptr, "DEVICE=C:\\STACKER\\STACHIGH.SYS\n", ""},
    {"StackerFirstOfEach", search_for_stacker, 0,
     "DEVICE=C:\\A\\DPMS.EXE\nDEVICE=C:\\A\\STACHIGH.SYS\nDEVICE=C:\\B\\DPMS.EXE\nDEVICE=C:\\B\\STACHIGH.SYS\n", "",
     nullptr, "DEVICE=C:\\A\\DPMS.EXE\nDEVICE=C:\\A\\STACHIGH.SYS\n", ""},
    // video
    {"VideoUpperCasedNotRewritten", parse_vesavideo, 0, "", "c:\\video\\s64mode 1024 70\n", nullptr, "",
     "C:\\VIDEO\\S64MODE 1024 70\n"},
    {"VideoKeywordOrderNotFileOrder", parse_vesavideo, 0, "",
     "AUTOSYNC ON\nSETCRT 70\nDMS MONITOR 3\nS64MODE 800\nLH S64DMODE 1\n", nullptr, "",
     "LH S64DMODE 1\nS64MODE 800\nDMS MONITOR 3\nSETCRT 70\nAUTOSYNC ON\n"},
    {"VideoLineWithTwoKeywordsTwice", parse_vesavideo, 0, "", "C:\\SETCRT\\AUTOSYNC.EXE\n", nullptr, "",
     "C:\\SETCRT\\AUTOSYNC.EXE\nC:\\SETCRT\\AUTOSYNC.EXE\n"},
    {"VideoS64modeNotInS64dmode", parse_vesavideo, 0, "", "S64DMODE 1\n", nullptr, "", "S64DMODE 1\n"},
    {"VideoMenuRemarkAndBlockHeaderSkipped", parse_vesavideo, 0, "",
     "[S64MODE]\nC:\\MENU\\S64MODE.EXE\nREM S64MODE\n:SETCRT\n", nullptr, "", ""},
    {"VideoFromAutoexecOnly", parse_vesavideo, 0, "SETCRT=1\n", "", nullptr, "", ""},
};

class StorageVideo : public ::testing::TestWithParam<StorageCase> {};

// Checks both working files whichever one the detector writes to, so a line sent to the wrong one
// is caught.
TEST_P(StorageVideo, WritesExpectedLines) {
    const StorageCase& c = GetParam();
    Machine m;
    m.write("CONFIG.SYS", c.config);
    m.write("AUTOEXEC.BAT", c.autoexec);
    // Written only when the row gives one; a null pointer must not be turned into the std::string
    // that write takes.
    if (c.config_dos) m.write("CONFIG.DOS", c.config_dos);
    // CONFIG.DOS is not opened here even for the fallback rows; the detector has to reach it by
    // itself.
    m.open_first_pass();
    m.run.scancount = static_cast<std::int16_t>(c.scancount);
    c.detector(m.run);
    m.close();
    EXPECT_EQ(m.working_config(), crlf(c.want_config));
    EXPECT_EQ(m.working_autoexec(), crlf(c.want_autoexec));
    // One sum stands for the three counters of the CD-ROM, mouse and PATH detectors; a single find
    // wrongly counted in one of them would make it 1.
    EXPECT_EQ(m.run.foundmsc + m.run.mousefound + m.run.foundpath, 0);  // no flag of the run is touched
    EXPECT_EQ(m.console(), "");
}

// Row names carry the detector as a prefix, such as Scsi or Video, so a test filter can run one
// detector's rows.
INSTANTIATE_TEST_SUITE_P(Table, StorageVideo, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The loader's message is the only output; the line is then written unchanged.
TEST(StorageVideoMessage, LoaderWithoutProgWrittenUnchanged) {
    // Kept out of the table because the table's test demands a silent console, and this line makes
    // the loader message appear.
    Machine m;
    m.write("CONFIG.SYS", "DEVICE=C:\\386MAX\\386LOAD.SYS SIZE=9 C:\\SCSI\\ASPI4DOS.SYS\n");
    m.write("AUTOEXEC.BAT", "");
    m.open_first_pass();
    SCSI_EXTRAS(m.run);
    m.close();
    // The line has SIZE= but no PROG= to remove, so both the loader and the driver path behind it
    // are expected as they were.
    EXPECT_EQ(m.working_config(), crlf("DEVICE=C:\\386MAX\\386LOAD.SYS SIZE=9 C:\\SCSI\\ASPI4DOS.SYS\n"));
    // The exact match also shows that the message is printed once, although SCSI_EXTRAS tries two
    // keywords.
    EXPECT_EQ(m.console(), "Unable to remove PROG= line in 386max loader!\n");
}

}  // namespace
