// A Windows 95 machine with a CD-ROM, a mouse and a PATH run through both
// passes: the first over CONFIG.SYS/AUTOEXEC.BAT, the second over the DOS
// files set aside, with the Windows copy of MSCDEX present.
#include <gtest/gtest.h>

#include "detect/detect.h"
#include "detect/machine.h"
#include "run/detectors.h"

namespace {

using detect_test::Machine;
using testutil::crlf;

// The device detectors in the order of a pass (sound cards left out).
void run_pass(Run& run) {
    for (const Detector& d : detectors)
        if (d.detect) d.detect(run);
}

TEST(TwoPasses, Windows95MachineWithCdromMouseAndPath) {
    Machine m;
    m.write("CONFIG.SYS",
            "DEVICE=C:\\WINDOWS\\HIMEM.SYS\n"
            "DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001\n"
            "DEVICE=C:\\CDROM\\CDPOWER.SYS\n"
            "FILES=40\n");
    m.write("AUTOEXEC.BAT",
            "@ECHO OFF\n"
            "SET PATH=%PATH%;C:\\GAMES\n"
            "LH C:\\WINDOWS\\COMMAND\\MSCDEX.EXE /D:MSCD001\n"
            "C:\\MOUSE\\MOUSE.COM\n"
            "path c:\\windows;c:\\windows\\command;c:\\mouse\n"
            "c:\\video\\s64mode 1024 70\n");
    m.write("CONFIG.DOS",
            "DEVICE=C:\\DOS\\HIMEM.SYS\n"
            "DEVICE=C:\\DOS\\EMM386.EXE NOEMS\n"
            "DEVICE=C:\\PLUGPLAY\\DRIVERS\\DOS\\DWCFGMG.SYS\n"
            "DEVICEHIGH /L:1,12048 =C:\\CDROM\\CDROM.SYS /D:MSCD001\n"
            "DEVICE=C:\\SCSI\\ASPI8DOS.SYS /D\n"
            "DEVICE=C:\\MOUSE\\MOUSE.SYS\n"
            "DEVICE=C:\\STACKER\\STACHIGH.SYS\n");
    m.write("AUTOEXEC.DOS",
            "PROMPT $P$G\n"
            "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:12\n"
            "PATH C:\\DOS;C:\\MOUSE\n"
            "LH C:\\MOUSE\\MOUSE.COM /Y\n");
    m.write("WINDOWS/COMMAND/MSCDEX.EXE", "MZ");

    m.open_first_pass();
    run_pass(m.run);
    m.run.scancount = 1;
    m.open_second_pass();
    run_pass(m.run);
    m.close();

    EXPECT_EQ(m.working_config(), crlf("DEVICE=C:\\PLUGPLAY\\DRIVERS\\DOS\\DWCFGMG.SYS\n"  // first pass, fallback
                                       "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n"
                                       "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n"  // second pass
                                       "DEVICE=C:\\SCSI\\ASPI8DOS.SYS /D\n"
                                       "DEVICE=C:\\STACKER\\STACHIGH.SYS\n"));
    EXPECT_EQ(m.working_autoexec(), crlf("C:\\WINDOWS\\COMMAND\\MSCDEX.EXE /D:MSCD001 /M:4\n"
                                         "PATH C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\MOUSE\n"
                                         "C:\\VIDEO\\S64MODE 1024 70\n"
                                         "C:\\MOUSE\\MOUSE.COM\n"
                                         "C:\\WINDOWS\\COMMAND\\MSCDEX.EXE /D:MSCD001 /M:4 \n"
                                         "\n"));
    EXPECT_EQ(m.run.foundmsc, 1);
    EXPECT_EQ(m.run.mousefound, 1);
    EXPECT_EQ(m.run.foundpath, 1);
    EXPECT_EQ(m.console(), "");
}

// A CD-ROM line found only in the first pass: the second call clears the flag.
TEST(TwoPasses, FoundFlagOfCdromTellsOnlyTheSecondPass) {
    Machine m;
    m.write("CONFIG.SYS", "");
    m.write("AUTOEXEC.BAT", "C:\\DOS\\MSCDEX.EXE /D:MSCD001\n");
    m.write("CONFIG.DOS", "");
    m.write("AUTOEXEC.DOS", "PROMPT $P$G\n");
    m.open_first_pass();
    run_pass(m.run);
    EXPECT_EQ(m.run.foundmsc, 1);
    m.run.scancount = 1;
    m.open_second_pass();
    run_pass(m.run);
    m.close();
    EXPECT_EQ(m.run.foundmsc, 0);
    EXPECT_EQ(m.working_autoexec(), crlf("C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4\n"));
}

// Programs named without a directory are looked up along the PATH of the
// AUTOEXEC file each pass reads: AUTOEXEC.BAT, then AUTOEXEC.DOS.
TEST(TwoPasses, EachPassLooksAlongItsOwnPath) {
    Machine m;
    m.write("CONFIG.SYS", "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n");
    m.write("AUTOEXEC.BAT", "PATH C:\\DOS\nECHO MSCDEX NEXT\nMSCDEX /D:MSCD001 /L:D\n");
    m.write("CONFIG.DOS", "");
    m.write("AUTOEXEC.DOS", "PATH C:\\DRIVERS;C:\\DOS\nLH /L:2 CTMOUSE /R2\nMSCDEX /D:MSCD002\n");
    m.write("DOS/MSCDEX.EXE", "MZ");
    m.write("DOS/CTMOUSE.EXE", "MZ");
    m.write("DRIVERS/CTMOUSE.EXE", "MZ");
    m.write("DRIVERS/MSCDEX.EXE", "MZ");
    m.open_first_pass();
    run_pass(m.run);
    m.run.scancount = 1;
    m.open_second_pass();
    run_pass(m.run);
    m.close();
    EXPECT_EQ(m.working_autoexec(), crlf("C:\\DOS\\MSCDEX /D:MSCD001 /L:D /M:4\n"
                                         "PATH C:\\DOS\n"
                                         "C:\\DRIVERS\\MSCDEX /D:MSCD002 /M:4\n"
                                         "C:\\DRIVERS\\CTMOUSE /R2\n"));
    EXPECT_EQ(m.working_config(), crlf("DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\n"));
    EXPECT_EQ(m.run.mousefound, 1);
}

}  // namespace
