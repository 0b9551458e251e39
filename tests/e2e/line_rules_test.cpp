// Whole runs on two machines whose driver lines only run with the line
// rules: an ECHO line naming MSCDEX, programs found along the PATH, and USB
// drivers named without a path in CONFIG.SYS. The working files are checked
// on a run stopped at the drive A: question, the floppy on a run to the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_util.h"

namespace {

using testutil::crlf;

std::string sh(const std::string& cmd) { return testutil::shell(cmd).out; }
int sh_status(const std::string& cmd) { return testutil::shell(cmd).status; }

struct Machine {
    std::vector<std::string> config, autoexec;
    std::vector<std::string> programs;  // under C:\, "/" between folders
    std::vector<std::string> working_config, working_autoexec;
    std::vector<std::string> floppy_config, floppy_autoexec;
};

// AUTOEXEC.BAT: the ECHO line above MSCDEX is passed over; MSCDEX and
// CTMOUSE are named without a directory and found along the PATH.
const Machine kPathMachine = {
    {"DEVICE=C:\\DOS\\HIMEM.SYS", "DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001"},
    {"@ECHO OFF", "PATH C:\\DOS;C:\\DRIVERS", "ECHO STARTING CD DRIVER (MSCDEX)", "MSCDEX /D:MSCD001 /L:D",
     "LH CTMOUSE"},
    {"DOS/MSCDEX.EXE", "DRIVERS/CTMOUSE.EXE", "CDROM/CDROM.SYS", "DOS/HIMEM.SYS"},
    {"DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001", "FILES=40", "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "C:\\DOS\\MSCDEX /D:MSCD001 /L:D /M:4", "PATH C:\\DOS;C:\\DRIVERS",
     "C:\\DRIVERS\\CTMOUSE", "C:"},
    {"DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001", "FILES=40", "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "C:\\DOS\\MSCDEX /D:MSCD001 /L:D /M:4", "PATH C:\\DOS;C:\\DRIVERS",
     "C:\\DRIVERS\\CTMOUSE", "C:"},
};

// CONFIG.SYS: USB drivers named without a path load from the root of C:;
// the CD-ROM driver is followed from MSCDEX's device name (written by the
// CD-ROM detector, then again by the SCSI one; the cleaning keeps one).
const Machine kUsbMachine = {
    {"DEVICE=C:\\DOS\\HIMEM.SYS", "DOS=HIGH,UMB", "DEVICE=USBASPI.SYS /V", "DEVICEHIGH=ASPICD.SYS /D:MSCD001",
     "FILES=30"},
    {"PATH C:\\DOS", "LH MSCDEX.EXE /D:MSCD001"},
    {"USBASPI.SYS", "ASPICD.SYS", "DOS/MSCDEX.EXE", "DOS/HIMEM.SYS"},
    {"DEVICE=C:\\ASPICD.SYS /D:MSCD001", "DEVICE=C:\\USBASPI.SYS /V", "DEVICE=C:\\ASPICD.SYS /D:MSCD001", "FILES=40",
     "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4", "PATH C:\\DOS", "C:"},
    {"DEVICE=C:\\ASPICD.SYS /D:MSCD001", "DEVICE=C:\\USBASPI.SYS /V", "FILES=40", "BUFFERS=40", "LASTDRIVE=Z"},
    {"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4", "PATH C:\\DOS", "C:"},
};

class LineRulesRun : public ::testing::TestWithParam<const Machine*>, protected e2e::Drives {
protected:
    void SetUp() override {
        const Machine& m = *GetParam();
        machine(m.config, m.autoexec);
        for (const std::string& p : m.programs) testutil::write_file(c / p, "MZ");
    }
    std::string mtype(const std::string& name) { return sh("mtype -i " + img + " ::" + name); }
};

TEST_P(LineRulesRun, WorkingFilesHoldLinesThatRun) {
    const Machine& m = *GetParam();
    e2e::make_used_floppy(img);
    std::string before = testutil::read_file(img);
    r.input = "y\nn\n";  // stop at the drive A: question: the working files stay
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1) << res.out;
    EXPECT_EQ(testutil::read_file(c / "BOOTDISK.SYS"), crlf(m.working_config));
    EXPECT_EQ(testutil::read_file(c / "BOOTDISK.BAT"), crlf(m.working_autoexec));
    EXPECT_EQ(testutil::read_file(img), before);
    EXPECT_EQ(res.out.find("Unable to remove"), std::string::npos);
}

TEST_P(LineRulesRun, FloppyHoldsLinesThatRun) {
    const Machine& m = *GetParam();
    r.input = "y\n\nn\n ";
    auto res = e2e::run(r);
    ASSERT_EQ(res.status, 0) << res.out;
    EXPECT_EQ(mtype("CONFIG.SYS"), crlf(m.floppy_config));
    EXPECT_EQ(mtype("AUTOEXEC.BAT"), crlf(m.floppy_autoexec));
    EXPECT_EQ(sh_status("fsck.fat -n " + img), 0) << sh("fsck.fat -n " + img);
    std::string listing = sh("mdir -b -i " + img + " ::");
    EXPECT_NE(listing.find("CONFIG.SYS"), std::string::npos) << listing;
    EXPECT_NE(listing.find("AUTOEXEC.BAT"), std::string::npos) << listing;
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.BAT"));
    // The machine's own files are left as they were.
    EXPECT_EQ(testutil::read_file(c / "AUTOEXEC.BAT"), crlf(m.autoexec));
    EXPECT_EQ(testutil::read_file(c / "CONFIG.SYS"), crlf(m.config));
}

INSTANTIATE_TEST_SUITE_P(Machines, LineRulesRun, ::testing::Values(&kPathMachine, &kUsbMachine),
                         [](const auto& info) { return info.index == 0 ? "EchoAndPath" : "UsbDrivers"; });

}  // namespace
