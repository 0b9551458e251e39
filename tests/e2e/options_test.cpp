// --help, -h, --version and unknown --options: answered before the run,
// with nothing written on either drive; other arguments keep their meaning.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "e2e/run_util.h"

namespace {

// Standard output and standard error apart; stdout_path replaces the
// captured standard output (e.g. /dev/full).
e2e::Result run_split(const std::string& c, const std::string& a, const std::vector<std::string>& args,
                      const std::string& input, const std::string& stdout_path = "") {
    e2e::Run r;
    r.drive_c = c;
    r.drive_a = a;
    r.args = args;
    r.input = input;
    r.separate_err = true;
    r.out_file = stdout_path;
    return e2e::run(r);
}

// Every file on drive C: with its contents.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        files[e.path().string()] = e.is_regular_file() ? testutil::read_file(e.path()) : "<dir>";
    return files;
}

struct Options : ::testing::Test {
    testutil::TempDir c, a;
    std::string floppy;
    void SetUp() override {
        testutil::write_file(c / "CONFIG.SYS", testutil::crlf({"DEVICE=C:\\DOS\\HIMEM.SYS", "FILES=30"}));
        testutil::write_file(c / "AUTOEXEC.BAT", testutil::crlf({"PATH C:\\DOS", "C:\\MOUSE\\MOUSE.COM"}));
        floppy = a / "floppy.img";
    }
};

// The answer comes before anything else: no title screen, no question read,
// no file made, wherever the option stands.
TEST_F(Options, HelpPrintsUsageAndTouchesNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"-h"}, {"-DC:\\GAMES", "--help"}, {"-h", "--bogus"}, {"ignored", "-h"}};
    auto before = snapshot(c.path());
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        auto r = run_split(c.path(), floppy, args, "y\n\nn\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(
            r.out.starts_with("Usage: quillboot [OPTION]... [-D<drive><directory>]\n"
                              "  e.g. quillboot -c pc.vhd -a boot.img --yes"))
            << r.out;
        for (const char* needed :
             {"QUILLBOOT_DRIVE_C", "QUILLBOOT_C_PARTITION", "QUILLBOOT_DRIVE_A", "COMSPEC", "floppy.img",
              "Exit status:", "man quillboot", "--version", "-c, --drive-c=PATH", "-a, --drive-a=PATH", "--partition=N",
              "-y, --yes", "SOURCE_DATE_EPOCH", "NO_COLOR", "TERM=dumb"})
            EXPECT_NE(r.out.find(needed), std::string::npos) << needed;
        EXPECT_EQ(r.out.find("Do you want"), std::string::npos);
        EXPECT_EQ(snapshot(c.path()), before);
        EXPECT_FALSE(testutil::exists(floppy));
    }
}

TEST_F(Options, VersionIsOneLine) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"-dC:\\X", "--version"}}) {
        auto r = run_split(c.path(), floppy, args, "y\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "quillboot " QB_VERSION "\n");
        EXPECT_TRUE(std::regex_match(r.out, std::regex("quillboot [0-9]+\\.[0-9]+\\.[0-9]+\n")));
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(testutil::exists(floppy));
    }
}

// One line on standard error, nothing on standard output, status 2, and
// neither drive touched (an existing floppy image keeps its bytes).
TEST_F(Options, UnknownDoubleDashOptionIsRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "'--bogus'"},
        {{"--HELP"}, "'--HELP'"},
        {{"--help=yes"}, "'--help=yes'"},
        {{"---"}, "'---'"},
        {{"-DC:\\GAMES", "--verbose"}, "'--verbose'"},
        {{"--\x1b]0;owned\x07\x1b[2J\t\xc3\xa9"},
         "'--?]0;owned?"
         "?[2J?"
         "?"
         "?'"},
        {{std::string("--").append(5000, 'x')}, std::string("'--").append(58, 'x').append("...'")},
    };
    e2e::make_used_floppy(floppy);
    std::string floppy_bytes = testutil::read_file(floppy);
    auto before = snapshot(c.path());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shown);
        auto r = run_split(c.path(), floppy, k.args, "y\ny\n\nn\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quillboot: unknown option " + k.shown + " (quillboot --help lists the options)\n");
        EXPECT_EQ(snapshot(c.path()), before);
        EXPECT_EQ(testutil::read_file(floppy), floppy_bytes);
    }
}

// The options need no drives: they are answered before drive C: or A: is
// looked at, so a machine that cannot run still gets its help.
TEST_F(Options, AnsweredWithoutUsableDrives) {
    std::string missing = c / "no-such-folder";
    testutil::write_file(c / "file-not-folder", "x");
    for (const std::string& drive_c : {missing, c / "file-not-folder"}) {
        SCOPED_TRACE(drive_c);
        EXPECT_EQ(run_split(drive_c, floppy, {"--help"}, "").status, 0);
        auto v = run_split(drive_c, floppy, {"--version"}, "");
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.out, "quillboot " QB_VERSION "\n");
        auto bad = run_split(drive_c, floppy, {"--bogus"}, "");
        EXPECT_EQ(bad.status, 2);
        EXPECT_TRUE(bad.err.starts_with("quillboot: unknown option '--bogus'")) << bad.err;
        EXPECT_FALSE(testutil::exists(missing));
    }
}

// Output that cannot be written is a failure, not a silent success.
TEST_F(Options, HelpIntoFullOutputFails) {
    for (const char* option : {"--help", "--version"}) {
        auto r = run_split(c.path(), floppy, {option}, "", "/dev/full");
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_TRUE(r.err.starts_with("quillboot: cannot write to standard output:")) << r.err;
    }
}

// Single-dash arguments other than -h and -D stay ignored, as before: the
// run goes on to its title screen and question.
TEST_F(Options, OtherArgumentsStillReachTheRun) {
    for (const char* arg : {"-H", "-x", "-help", "/?"}) {
        SCOPED_TRACE(arg);
        auto r = run_split(c.path(), floppy, {arg}, "n\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("Do you want to make a boot disk (Y/N)?"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Usage:"), std::string::npos);
    }
}

}  // namespace
