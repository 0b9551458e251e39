// The whole run to a floppy image: the drive A: question, FORMAT and SYS,
// the cleaning, COPY and the test of the floppy's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/run_util.h"

namespace {

using testutil::crlf;

std::string sh(const std::string& cmd) { return testutil::shell(cmd).out; }
int sh_status(const std::string& cmd) { return testutil::shell(cmd).status; }

// Answers: yes; ENTER at FORMAT's diskette prompt; no more disks; a key at
// the finished screen.
const std::string to_the_end = "y\n\nn\n ";

// The start-up files mix what the cleaning has to handle: a memory manager, drivers loaded high, a
// CD-ROM driver with MSCDEX, a sound card and a mouse. No floppy image is made here, so a test
// that doesn't make one runs against a blank drive A:.
struct Floppy : ::testing::Test, e2e::Drives {
    void SetUp() override {
        machine({"DEVICE=C:\\DOS\\HIMEM.SYS", "DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001",
                 "DEVICE=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0"},
                {"@ECHO OFF", "PATH C:\\DOS;C:\\WINDOWS", "SET BLASTER=A220 I5 D1 H5 P330 T6",
                 "LH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10", "LH /L:0;1,456 /S C:\\MOUSE\\MOUSE.COM"});
    }
    // Reads the file straight from the image with mtools, so nothing has to be mounted and the
    // line ends come back as stored.
    std::string mtype(const std::string& name) { return sh("mtype -i " + img + " ::" + name); }
};

// HIMEM.SYS is gone and DEVICEHIGH has become plain DEVICE. The last three lines are fixed ones
// that the program adds.
const std::string expected_config =
    crlf({"DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001", "DEVICE=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0", "FILES=40",
          "BUFFERS=40", "LASTDRIVE=Z"});
// LH goes together with its switches: "LH /L:0;1,456 /S C:\MOUSE\MOUSE.COM" ends as
// "C:\MOUSE\MOUSE.COM". MSCDEX has /M:10 turned into /M:4 and now stands before PATH. The space
// after /M:4 and the empty line below it are part of the expected bytes.
const std::string expected_autoexec =
    crlf({"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "SET BLASTER=A220 I5 D1 H5 P330 T6",
          "C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:4 ", "", "PATH C:\\DOS;C:\\WINDOWS", "C:\\MOUSE\\MOUSE.COM", "C:"});

TEST_F(Floppy, FullRunMakesAFloppyWithExactlyTheExpectedFiles) {
    r.input = to_the_end;
    auto res = e2e::run(r);
    ASSERT_EQ(res.status, 0) << res.out;
    // 1440 * 1024 = 1474560 bytes, a full 1.44 MB floppy. The run made the image itself.
    EXPECT_EQ(testutil::read_file(img).size(), 1474560u);
    EXPECT_EQ(mtype("CONFIG.SYS"), expected_config);
    EXPECT_EQ(mtype("AUTOEXEC.BAT"), expected_autoexec);
    EXPECT_EQ(sh_status("fsck.fat -n " + img), 0) << sh("fsck.fat -n " + img);
    EXPECT_NE(sh("mlabel -s -i " + img + " ::").find("QUILLBOOT"), std::string::npos);
    // A run that succeeds removes its working files from C:, while one that stops at the erase
    // question keeps them.
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.BAT"));
    // A blank floppy: no listing, no warning, no FORMAT instructions.
    EXPECT_EQ(res.out.find("WARNING!!!"), std::string::npos);
    EXPECT_EQ(res.out.find("will now use the FORMAT command"), std::string::npos);
    // Each text is looked up from the start of the output, so this checks that it appears, not in
    // which order.
    for (const char* text :
         {"\r\nFormatting Boot Disk...\r\n", "Format complete.", "Cleaning up boot files...\n",
          "Copying boot files to A: drive...\n", "\nThe Disk in drive A: is ready to be used as a boot disk.\r\n",
          "Press the CTRL, ALT, and DEL keys simultaneously, or\n", "Press any key to exit..."})
        EXPECT_NE(res.out.find(text), std::string::npos) << text;
}

// Hidden, system and read-only files must be listed like the others, because FORMAT would erase
// them too.
TEST_F(Floppy, UsedFloppyIsListedAndNoLeavesItUntouched) {
    ASSERT_EQ(sh_status("mkfs.fat -n OLDLABEL -C " + img + " 1440"), 0);
    testutil::write_file(a / "f.txt", "data\r\n");
    ASSERT_EQ(sh_status("mcopy -i " + img + " " + (a / "f.txt") + " ::README.TXT"), 0);
    ASSERT_EQ(sh_status("mcopy -i " + img + " " + (a / "f.txt") + " ::HIDDEN.DAT"), 0);
    ASSERT_EQ(sh_status("mcopy -i " + img + " " + (a / "f.txt") + " ::SYSTEM.BIN"), 0);
    ASSERT_EQ(sh_status("mattrib -i " + img + " +h ::HIDDEN.DAT"), 0);
    ASSERT_EQ(sh_status("mattrib -i " + img + " +s +r ::SYSTEM.BIN"), 0);
    ASSERT_EQ(sh_status("mmd -i " + img + " ::SAVES"), 0);
    // Taken after the last mtools command, so a later difference can come from the run alone.
    std::string before = testutil::read_file(img);
    r.input = "y\nn\n";
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1);
    // The names are expected in the order they were put on the floppy, not sorted, and the
    // question has to follow them directly.
    EXPECT_NE(res.out.find("\nREADME.TXT\nHIDDEN.DAT\nSYSTEM.BIN\nSAVES\n"
                           "\n*********************** WARNING!!! ***********************\r\n"
                           "If you choose to continue, the files listed above\r\n"
                           "will be erased off of the floppy disk that you \r\n"
                           "just placed in drive A:.\r\n"
                           "Do you wish to continue? (Y/N)"),
              std::string::npos)
        << res.out;
    // The volume label is an entry of the root directory as well, but it is no file and must not
    // be listed.
    EXPECT_EQ(res.out.find("OLDLABEL"), std::string::npos);
    EXPECT_EQ(testutil::read_file(img), before);
    EXPECT_TRUE(testutil::exists(c / "BOOTDISK.SYS"));
    EXPECT_TRUE(testutil::exists(c / "BOOTDISK.BAT"));
}

TEST_F(Floppy, YesAtTheWarningShowsTheFormatInstructionsAndErases) {
    ASSERT_EQ(sh_status("mkfs.fat -C " + img + " 1440"), 0);
    testutil::write_file(a / "f.txt", "data\r\n");
    ASSERT_EQ(sh_status("mcopy -i " + img + " " + (a / "f.txt") + " ::OLD.TXT"), 0);
    // Compared with to_the_end there is a second y for the erase question and a " \n" for the
    // FORMAT instructions, which a blank floppy doesn't show.
    r.input = "y\ny\n \n\nn\n ";
    auto res = e2e::run(r);
    ASSERT_EQ(res.status, 0) << res.out;
    EXPECT_NE(res.out.find("\r\n\r\n" + std::string(QB_BINARY) +
                           " \nwill now use the FORMAT command to create a bootable disk.\r\n"),
              std::string::npos);
    // The old file must be gone from the directory, which shows that the floppy was formatted and
    // not just written over.
    EXPECT_EQ(sh("mdir -b -i " + img + " ::").find("OLD.TXT"), std::string::npos);
    EXPECT_EQ(mtype("CONFIG.SYS"), expected_config);
}

TEST_F(Floppy, InterpreterThatCannotStartIsNamed) {
    // The path lies in an existing folder but names nothing, so starting the interpreter itself
    // fails. The next test covers one that starts and does no work, which ends in another message.
    r.env = {"COMSPEC=" + (a / "no-such-interpreter")};
    r.input = "y\n";
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1);
    std::string prog = QB_BINARY;
    // With ends_with the message must be the last output, so no failure screen or further prompt
    // may follow it.
    EXPECT_TRUE(res.out.ends_with(prog + " was unable to start the command interpreter " + (a / "no-such-interpreter") +
                                  ".\nCOMSPEC names no program that can be run. Please read the\n"
                                  "documentation that came with your game for more information.\n"))
        << res.out;
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.BAT"));
}

TEST_F(Floppy, CopiesThatDoNotArriveGiveTheFailureScreen) {
    // An interpreter that starts but does nothing: no format, no copies.
    testutil::write_file(a / "shell", "#!/bin/sh\nexit 0\n");
    ::chmod((a / "shell").c_str(), 0755);
    // The script exits with 0, so its status looks like success. The run can notice the failure
    // only by looking at what is on the floppy.
    r.env = {"COMSPEC=" + (a / "shell")};
    r.input = "y\n";
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1);
    std::string prog = QB_BINARY;
    EXPECT_TRUE(res.out.ends_with("\n" + prog +
                                  " was unable to properly make a boot disk!\r\n"
                                  "The floppy disk in drive A: may be write protected,\r\n"
                                  "or may be damaged or not inserted properly.\r\n"
                                  "You will need to get an undamaged floppy disk, and\r\n"
                                  "be sure that the write protection is turned OFF,\r\n"
                                  "then run " +
                                  prog + " again.\r\n"))
        << res.out;
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
}

TEST_F(Floppy, EmptyWorkingConfigLeavesTheAutoexecUncleaned) {
    // Only the set-aside pair: no FILES lines, and no CONFIG line is picked.
    std::filesystem::remove(c / "CONFIG.SYS");
    // Without the ordinary pair, the two .DOS files written next are the whole configuration.
    std::filesystem::remove(c / "AUTOEXEC.BAT");
    testutil::write_file(c / "CONFIG.DOS", crlf({"FILES=30"}));
    testutil::write_file(c / "AUTOEXEC.DOS", crlf({"C:\\SB16\\AWEUTIL /S"}));
    r.input = to_the_end;
    auto res = e2e::run(r);
    ASSERT_EQ(res.status, 0) << res.out;
    // FILES=30 from CONFIG.DOS isn't carried over and the fixed lines aren't added either, so the
    // floppy's CONFIG.SYS is empty.
    EXPECT_EQ(mtype("CONFIG.SYS"), "");
    // The single AWEUTIL line is expected twice. With an empty working config the gathered lines
    // go to the floppy as they are, repeats included.
    EXPECT_EQ(mtype("AUTOEXEC.BAT"), crlf({"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G", "C:\\SB16\\AWEUTIL /S",
                                           "C:\\SB16\\AWEUTIL /S", "C:"}));
}

// SetUp has written the ordinary pair already, so these two files add a second pass.
TEST_F(Floppy, TwoPassesKeepTheFirstDriveLineOnly) {
    testutil::write_file(c / "CONFIG.DOS", crlf({"FILES=30"}));
    testutil::write_file(c / "AUTOEXEC.DOS", crlf({"PATH C:\\OTHER"}));
    r.input = to_the_end;
    auto res = e2e::run(r);
    ASSERT_EQ(res.status, 0) << res.out;
    // The same text as after one pass: neither PATH C:\OTHER nor a second closing C: is left. The
    // flow tests show that the working file does hold C: twice before the cleaning.
    EXPECT_EQ(mtype("AUTOEXEC.BAT"), expected_autoexec);
    // With a set-aside pair present the finished screen gives the Windows restart steps in place
    // of the three-key ones.
    EXPECT_NE(res.out.find("2. Click on the Start button"), std::string::npos);
    EXPECT_EQ(res.out.find("Press the CTRL, ALT, and DEL"), std::string::npos);
}

TEST_F(Floppy, OutOfMemoryWhileCleaning) {
    r.env = {"QUILLBOOT_HEAP_LIMIT=300"};
    // The input holds answers for the prompts after FORMAT too, so the early end comes from the
    // memory limit and not from input running out.
    r.input = "y\n\nn\n";
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1);
    // Known before FORMAT: the floppy is never touched.
    EXPECT_TRUE(res.out.ends_with("\nMemory Error! Aborting...\n")) << res.out;
    EXPECT_EQ(res.out.find("Formatting Boot Disk"), std::string::npos) << res.out;
    // No image existed before the run, so its absence proves that drive A: was never written.
    EXPECT_FALSE(testutil::exists(img));
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.BAT"));
}

}  // namespace
