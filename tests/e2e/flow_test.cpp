// The main flow end to end: answers, passes, -D, the closing lines and
// every early end, on fixture drives.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

#include "e2e/run_util.h"

namespace {

using testutil::crlf;

// The two lines that open every AUTOEXEC.BAT the program makes. They are written even when no
// configuration is found.
const std::string header = crlf({"@ECHO OFF", "PROMPT QUILLMERE BOOT DISK $P$G"});
// These replace the machine's own values: pair() writes FILES=30 and BUFFERS=20, and neither
// number comes through.
const std::string fixed_config = crlf({"FILES=40", "BUFFERS=40", "LASTDRIVE=Z"});
const std::string no_config_text =
    "\nNo configuration files were found.\n"
    "This program cannot make a boot disk without these\n"
    "files (CONFIG and AUTOEXEC files).  Please read the\n"
    "documentation that came with your game for further information.\n";
const std::string second_pass_text = "Scanning old DOS configuration files in Windows95...\n\n";
const std::string no_mouse = "Could not locate mouse driver!\r\n\n";
const std::string no_cd = "Could not find MSCDEX CD Extensions...no CD??\r\n\n";

// Drives C: and A: are separate temporary folders, and the floppy image doesn't exist until a test
// makes one. Each test gets fresh folders, but runs inside one test share them.
struct Flow : ::testing::Test {
    testutil::TempDir c, a;
    e2e::Run r;
    void SetUp() override {
        r.drive_c = c.path();
        r.drive_a = a / "floppy.img";
    }
    // Both files hold lines that the program drops or replaces, so the working files end up with
    // just the header, the fixed lines and the closing lines. The names are passed in so that a
    // test can pick the pair and its letter case.
    void pair(const std::string& config, const std::string& autoexec) {
        testutil::write_file(c / config, crlf({"FILES=30", "BUFFERS=20"}));
        testutil::write_file(c / autoexec, crlf({"PROMPT $P$G"}));
    }
    // Runs to the drive A: question and answers no: the working files stay.
    e2e::Result run_to_floppy_question(const std::vector<std::string>& args = {}) {
        // A run that ends here keeps its working files; the next one would
        // take the next free names beside them.
        std::filesystem::remove(c / "BOOTDISK.SYS");
        std::filesystem::remove(c / "BOOTDISK.BAT");
        // The floppy has to hold files, since on a blank one the run would go on to FORMAT without
        // asking and remove the working files that the tests read afterwards.
        e2e::make_used_floppy(r.drive_a);
        r.input = "y\nn\n";
        r.args = args;
        return e2e::run(r);
    }
    std::string sys() { return testutil::read_file(c / "BOOTDISK.SYS"); }
    std::string bat() { return testutil::read_file(c / "BOOTDISK.BAT"); }
};

TEST_F(Flow, AnyAnswerButYesEndsAndCreatesNothing) {
    pair("CONFIG.SYS", "AUTOEXEC.BAT");
    // The empty string is end of input, and "N" has no line end. " y\n" shows that a leading space
    // isn't skipped: the answer has to begin with the y.
    for (const char* input : {"n\n", "\n", "", " y\n", "q\n", "N"}) {
        SCOPED_TRACE(input);
        // The loop can reuse the same drive because none of these runs creates a file.
        r.input = input;
        auto res = e2e::run(r);
        EXPECT_EQ(res.status, 1);
        // The output must stop right at the question, without any closing message.
        EXPECT_TRUE(res.out.ends_with("\nDo you want to make a boot disk (Y/N)?  ")) << res.out;
        EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
        EXPECT_FALSE(testutil::exists(c / "BOOTDISK.BAT"));
    }
}

TEST_F(Flow, TitleScreenTextsInOrder) {
    r.input = "n\n";
    auto res = e2e::run(r);
    const char* in_order[] = {"Quillmere Entertainment Co.\r\n",
                              "Quillmere Boot Disk Utility\r\n",
                              "This program creates a floppy disk",
                              "Please insert a high-density disk in drive A: now.\n",
                              "\n     If you are running Windows95, formatting the bootdisk may\n",
                              ("     W95PREP.EXE found in the KESTREL directory on your CD-ROM.\n"
                               "\nDo you want to make a boot disk (Y/N)?  ")};
    // Each search starts where the text before it was found, so a text that stands too early is
    // reported as missing.
    std::size_t at = 0;
    for (const char* text : in_order) {
        std::size_t found = res.out.find(text, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
}

TEST_F(Flow, NoConfigurationPairLeavesTheHeaderOnly) {
    // false has to come first, because the CONFIG.SYS written for true stays on the drive. One
    // file without its partner counts as no configuration.
    for (bool config_only : {false, true}) {
        SCOPED_TRACE(config_only);
        if (config_only) testutil::write_file(c / "CONFIG.SYS", crlf({"FILES=30"}));
        // A whole word starting with y is accepted as well as the single letter.
        r.input = "yes\n";
        auto res = e2e::run(r);
        EXPECT_EQ(res.status, 1);
        EXPECT_TRUE(res.out.ends_with(no_config_text)) << res.out;
        EXPECT_EQ(bat(), header);
        EXPECT_EQ(sys(), "");
    }
}

TEST_F(Flow, BothPairsGiveTwoPasses) {
    pair("CONFIG.SYS", "AUTOEXEC.BAT");
    pair("CONFIG.DOS", "AUTOEXEC.DOS");
    auto res = run_to_floppy_question();
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(sys(), fixed_config);
    // Each pass adds its own closing C:, so two passes leave two until the cleaning, which this
    // run doesn't reach.
    EXPECT_EQ(bat(), header + "C:\r\nC:\r\n");
    // Joined into one search, the three texts must follow each other directly, which places both
    // notices in the second pass.
    EXPECT_NE(res.out.find(second_pass_text + no_mouse + no_cd), std::string::npos) << res.out;
}

TEST_F(Flow, OnlyTheSetAsideFilesGiveTheSecondPassAlone) {
    // Lower-case names on a host that tells case apart: the program has to find the files as DOS
    // would.
    pair("config.dos", "autoexec.dos");
    auto res = run_to_floppy_question();
    // The fixed lines come with the pass over CONFIG.SYS, so the set-aside pair alone leaves this
    // file empty.
    EXPECT_EQ(sys(), "");
    EXPECT_EQ(bat(), header + "C:\r\n");
    EXPECT_NE(res.out.find(second_pass_text + no_mouse + no_cd), std::string::npos) << res.out;
}

TEST_F(Flow, OnlyTheBootFilesGiveOnePassWithoutNotices) {
    pair("config.sys", "autoexec.bat");
    auto res = run_to_floppy_question();
    EXPECT_EQ(sys(), fixed_config);
    EXPECT_EQ(bat(), header + "C:\r\n");
    // The missing mouse and CD notices belong to the second pass, though this pair has neither
    // driver.
    EXPECT_EQ(res.out.find(second_pass_text), std::string::npos);
    EXPECT_EQ(res.out.find(no_mouse), std::string::npos);
    EXPECT_EQ(res.out.find(no_cd), std::string::npos);
}

TEST_F(Flow, TheDArgument) {
    pair("CONFIG.SYS", "AUTOEXEC.BAT");
    // The text after -d is split behind the drive letter and colon and put in capitals:
    // "-de:\games" gives "E:" and "CD \GAMES". Parts left out stay empty, so "-d" gives an empty
    // drive line and a bare "CD ". The last three arguments aren't the option at all, and the
    // closing line stays C:.
    const std::pair<const char*, std::string> cases[] = {
        {"-de:\\games", "E:\r\nCD \\GAMES\r\n"},
        {"-DE:\\GAMES", "E:\r\nCD \\GAMES\r\n"},
        {"-de:", "E:\r\nCD \r\n"},
        {"-d", "\r\nCD \r\n"},
        {"-De", "E\r\nCD \r\n"},
        {"?", "C:\r\n"},
        {"D", "C:\r\n"},
        {"/d", "C:\r\n"},
    };
    for (const auto& [arg, closing] : cases) {
        SCOPED_TRACE(arg);
        // The second argument never shows in the result, even after a first one that isn't the
        // option, so just the first is looked at.
        auto res = run_to_floppy_question({arg, "-dz:\\ignored"});
        EXPECT_EQ(bat(), header + closing);
        EXPECT_EQ(res.out.find("Usage:"), std::string::npos);
    }
}

TEST_F(Flow, WorkingFileThatCannotBeCreatedShowsUsage) {
    pair("CONFIG.SYS", "AUTOEXEC.BAT");
    // A drive C: that a plain user may read but not write.
    ::chmod(c.path().c_str(), 0555);
    // Root may write to a folder whatever its mode says, so the program runs under another user
    // id. Switching to it needs a test run with root's rights.
    r.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    r.input = "y\n";
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1);
    std::string progname = QB_BINARY;
    // The usage text is reached after the first question was answered with yes. The input holds no
    // key for its last prompt, so end of input has to be enough to leave it.
    EXPECT_TRUE(res.out.ends_with("Couldn't open BOOTDSK.SYS\n\nUsage:\nIf " + progname +
                                  " is run with no parameters, it will assume\r\n"
                                  "that the C: drive is your normal boot drive, and scan the\r\n"
                                  "CONFIG.SYS and AUTOEXEC.BAT files from the root directory\r\n"
                                  "on the C: drive.\n"
                                  "Typing a drive letter after the program name, like\r\n" +
                                  progname +
                                  " D will tell the program that your normal boot\r\n"
                                  "drive is something other than drive C:.  The boot drive\r\n"
                                  "must have the CONFIG.SYS and AUTOEXEC.BAT files in the root\r\n"
                                  "directory for " +
                                  progname +
                                  " to work properly.\r\n"
                                  "Typing a question mark, like " +
                                  progname +
                                  " ? brings up this \r\n"
                                  "usage information.\r\nPress any key to exit..."))
        << res.out;
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.BAT"));
}

}  // namespace
