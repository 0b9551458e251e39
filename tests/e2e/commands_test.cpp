// FORMAT and SYS through an interpreter named by COMSPEC: a run learns
// from each command's exit code and from the floppy itself whether the
// command did its work, and never calls a floppy ready when one did not.
// What the cleaning needs on drive C: is claimed before FORMAT: when C:
// cannot give it, the run ends with the floppy as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/run_util.h"

namespace {

using testutil::crlf;

std::string sh(const std::string& cmd) { return testutil::shell(cmd).out; }
int sh_status(const std::string& cmd) { return testutil::shell(cmd).status; }

const std::string failure_screen = " was unable to properly make a boot disk!\r\n";
const std::string ready = "is ready to be used as a boot disk";

// The user's files on C: (names and bytes), to compare before and after.
std::string files_of(const std::string& dir) { return sh("cd '" + dir + "' && find . -type f | sort | xargs md5sum"); }

struct CommandsOnTheFloppy : ::testing::Test, e2e::Drives {
    testutil::TempDir bin;
    void SetUp() override {
        machine({"DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001"}, {"@ECHO OFF", "PATH C:\\DOS"});
        // The DOS of drive C: has system files, so SYS has something to do.
        testutil::write_file(c / "IO.SYS", "io");
        testutil::write_file(c / "MSDOS.SYS", "msdos");
        e2e::make_used_floppy(img);
        // What a FORMAT and a SYS that do their work leave on a floppy.
        ASSERT_EQ(sh_status("mkfs.fat -n QUILLBOOT -C " + (bin / "fresh.img") + " 1440 > /dev/null"), 0);
        ASSERT_EQ(
            sh_status("cp " + (bin / "fresh.img") + " " + (bin / "system.img") + " && MTOOLS_SKIP_CHECK=1 mcopy -i " +
                      (bin / "system.img") + " " + (c / "IO.SYS") + " " + (c / "MSDOS.SYS") + " ::"),
            0);
    }
    // An interpreter that runs FORMAT and SYS as told and does nothing for
    // any other command (so no copies arrive).
    void interpreter(const std::string& format, const std::string& sys) {
        auto action = [&](const std::string& what) {
            if (what == "works-format") return "cat '" + (bin / "fresh.img") + "' > \"$QUILLBOOT_DRIVE_A\"";
            if (what == "works-sys") return "cat '" + (bin / "system.img") + "' > \"$QUILLBOOT_DRIVE_A\"";
            return what;
        };
        testutil::write_file(bin / "shell", "#!/bin/sh\ncase \"$2\" in\nFORMAT*) " + action(format) + ";;\nsys*) " +
                                                action(sys) + ";;\nesac\nexit 0\n");
        ::chmod((bin / "shell").c_str(), 0755);
        r.env = {"COMSPEC=" + (bin / "shell")};
    }
};

struct CommandCase {
    const char* name;
    std::string format, sys;  // shell text, or works-format / works-sys
    std::string shown;        // what the run says
    bool floppy_untouched;
};
void PrintTo(const CommandCase& k, std::ostream* os) { *os << k.name; }

const CommandCase command_cases[] = {
    {"format_fails", "exit 1", "works-sys", "\nFORMAT ended with exit code 1.\n", true},
    {"format_does_nothing", ":", "works-sys", "\nFORMAT did not leave an empty disk in drive A:.\n", true},
    {"format_killed", "kill -9 $$", "works-sys", "\nFORMAT ended with exit code 255.\n", true},
    {"sys_fails", "works-format", "exit 2", "\nSYS ended with exit code 2.\n", false},
    {"sys_does_nothing", "works-format", ":", "\nSYS did not put IO.SYS on the disk in drive A:.\n", false},
};

struct CommandOutcome : CommandsOnTheFloppy, ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandOutcome, ACommandThatDidNotDoItsWorkEndsInTheFailureScreen) {
    const CommandCase& k = GetParam();
    interpreter(k.format, k.sys);
    std::string floppy_before = testutil::read_file(img), c_before = files_of(c.path());
    r.input = "y\ny\n \n";
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1) << res.out;
    EXPECT_NE(res.out.find(k.shown + "\n" + std::string(QB_BINARY) + failure_screen), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find(ready), std::string::npos);
    EXPECT_EQ(res.out.find("Copying boot files"), std::string::npos);
    if (k.floppy_untouched)
        EXPECT_TRUE(testutil::read_file(img) == floppy_before) << "the floppy was written";
    else
        EXPECT_TRUE(testutil::read_file(img) == testutil::read_file(bin / "fresh.img"));
    EXPECT_EQ(files_of(c.path()), c_before);
}

INSTANTIATE_TEST_SUITE_P(CommandsOnTheFloppy, CommandOutcome, ::testing::ValuesIn(command_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsOnTheFloppy, FormatAndSysThatDidTheirWorkLeadOnToTheCopies) {
    interpreter("works-format", "works-sys");
    std::string c_before = files_of(c.path());
    r.input = "y\ny\n \n";
    auto res = e2e::run(r);
    // The interpreter's COPY does nothing: the copies are what fails.
    EXPECT_EQ(res.status, 1) << res.out;
    EXPECT_NE(res.out.find("Copying boot files to A: drive...\n"), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find(" did not "), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find("ended with exit code"), std::string::npos) << res.out;
    EXPECT_TRUE(testutil::read_file(img) == testutil::read_file(bin / "system.img"));
    EXPECT_EQ(files_of(c.path()), c_before);
}

struct NoInterpreter {
    const char* name;
    std::string comspec;  // below the test's folder; empty: the folder itself
};
void PrintTo(const NoInterpreter& k, std::ostream* os) { *os << k.name; }

const NoInterpreter no_interpreters[] = {
    {"missing", "no-such-interpreter"}, {"a_folder", ""}, {"not_runnable", "text"}};

struct InterpreterCannotStart : CommandsOnTheFloppy, ::testing::WithParamInterface<NoInterpreter> {};

TEST_P(InterpreterCannotStart, TheInterpreterIsNamedAndNothingIsTouched) {
    testutil::write_file(bin / "text", "not a program\n");
    std::string comspec = GetParam().comspec.empty() ? bin.path() : bin / GetParam().comspec;
    r.env = {"COMSPEC=" + comspec};
    std::string floppy_before = testutil::read_file(img), c_before = files_of(c.path());
    r.input = "y\ny\n \n";
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1);
    EXPECT_TRUE(res.out.ends_with(std::string(QB_BINARY) + " was unable to start the command interpreter " + comspec +
                                  ".\nCOMSPEC names no program that can be run. Please read the\n"
                                  "documentation that came with your game for more information.\n"))
        << res.out;
    EXPECT_TRUE(testutil::read_file(img) == floppy_before) << "the floppy was written";
    EXPECT_EQ(files_of(c.path()), c_before);
}

INSTANTIATE_TEST_SUITE_P(CommandsOnTheFloppy, InterpreterCannotStart, ::testing::ValuesIn(no_interpreters),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what the cleaning needs on C:, claimed before FORMAT ---------------------------

TEST_F(CommandsOnTheFloppy, AllTemporaryNamesTakenEndsBeforeFormat) {
    for (const char* name :
         {"BOOTDISK.$$$", "BOOTDSK0.$$$", "BOOTDSK1.$$$", "BOOTDSK2.$$$", "BOOTDSK3.$$$", "BOOTDSK4.$$$",
          "BOOTDSK5.$$$", "BOOTDSK6.$$$", "BOOTDSK7.$$$", "BOOTDSK8.$$$", "BOOTDSK9.$$$"})
        testutil::write_file(c / name, std::string("the user's own ") + name + "\r\n");
    std::string floppy_before = testutil::read_file(img), c_before = files_of(c.path());
    r.input = "y\ny\n \n\nn\n ";
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1);
    EXPECT_TRUE(res.out.ends_with("\nCouldn't clean up the boot files on drive C:!\n")) << res.out;
    EXPECT_EQ(res.out.find("Formatting Boot Disk"), std::string::npos) << res.out;
    EXPECT_TRUE(testutil::read_file(img) == floppy_before) << "the floppy was written";
    EXPECT_EQ(files_of(c.path()), c_before);
}

TEST_F(CommandsOnTheFloppy, TooLittleMemoryForTheCleaningEndsBeforeFormat) {
    // Enough for the scanning, too little for the cleaning's table of lines.
    r.env = {"QUILLBOOT_HEAP_LIMIT=100"};
    std::string floppy_before = testutil::read_file(img), c_before = files_of(c.path());
    r.input = "y\ny\n \n\nn\n ";
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1);
    EXPECT_TRUE(res.out.ends_with("\nMemory Error! Aborting...\n")) << res.out;
    EXPECT_EQ(res.out.find("Formatting Boot Disk"), std::string::npos) << res.out;
    EXPECT_TRUE(testutil::read_file(img) == floppy_before) << "the floppy was written";
    EXPECT_EQ(files_of(c.path()), c_before);
}

// Drive C: as a FAT12 image whose root directory has exactly two free
// entries: the working files take them, and the cleaning's file has none.
TEST(CleaningRoom, RootWithTwoFreeEntriesEndsBeforeFormat) {
    testutil::TempDir work;
    std::string c_img = work / "c.img", img = work / "a.img";
    ASSERT_EQ(sh_status("mkfs.fat -r 16 -C " + c_img + " 2048 > /dev/null"), 0);
    testutil::write_file(work / "CONFIG.SYS", crlf({"DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001"}));
    testutil::write_file(work / "AUTOEXEC.BAT", crlf({"@ECHO OFF", "PATH C:\\DOS"}));
    std::string files = (work / "CONFIG.SYS") + " " + (work / "AUTOEXEC.BAT");
    for (int i = 0; i < 12; ++i) {
        std::string f = work / ("USER" + std::to_string(i) + ".TXT");
        testutil::write_file(f, "the user's file " + std::to_string(i) + "\r\n");
        files += " " + f;
    }
    ASSERT_EQ(sh_status("MTOOLS_SKIP_CHECK=1 mcopy -i " + c_img + " " + files + " ::"), 0);
    // 14 of the 16 entries are taken.
    ASSERT_EQ(sh_status("MTOOLS_SKIP_CHECK=1 mdir -b -i " + c_img + " :: | wc -l | grep -qx 14"), 0);
    e2e::make_used_floppy(img);
    std::string floppy_before = testutil::read_file(img);
    auto listing = [&] { return sh("MTOOLS_SKIP_CHECK=1 mdir -b -a -i " + c_img + " :: | sort"); };
    auto contents = [&] {
        return sh("MTOOLS_SKIP_CHECK=1 mtype -i " + c_img + " ::USER0.TXT ::USER11.TXT ::CONFIG.SYS");
    };
    std::string listing_before = listing(), contents_before = contents();
    auto res = e2e::run({c_img, img, "y\ny\n \n\nn\n ", {}, {}, {}});
    EXPECT_EQ(res.status, 1);
    EXPECT_TRUE(res.out.ends_with("\nCouldn't clean up the boot files on drive C:!\n")) << res.out;
    EXPECT_EQ(res.out.find("Formatting Boot Disk"), std::string::npos) << res.out;
    EXPECT_TRUE(testutil::read_file(img) == floppy_before) << "the floppy was written";
    EXPECT_EQ(listing(), listing_before);
    EXPECT_EQ(contents(), contents_before);
    EXPECT_EQ(sh_status("fsck.fat -n " + c_img), 0) << sh("fsck.fat -n " + c_img);
}

}  // namespace
