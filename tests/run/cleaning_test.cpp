// The cleaning of the working files on a folder drive C:: a line is removed
// only as a repeat of an earlier whole line, and its text goes through a
// file of its own that never takes the place of one of the user's.
#include <gtest/gtest.h>

#include "platform/host/host.h"
#include "run/floppy.h"
#include "testutil.h"

namespace {

using testutil::crlf;

struct Cleaning : ::testing::Test {
    testutil::TempDir c;
    ::Run run;  // Test has a Run of its own
    void SetUp() override { host::set_drive('C', host::make_folder_drive(c.path())); }
    void TearDown() override { host::reset_drives(); }
};

struct LineCase {
    const char* name;
    std::string before, after;  // C:\BOOTDISK.BAT as on disk
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const std::string p127 = "PATH C:\\DOS;C:\\WINDOWS;" + std::string(127 - 23, 'X');  // exactly 127 characters
const std::string long_a = std::string(200, 'A') + " /X";
const std::string long_b = std::string(200, 'A') + " /Y";

const LineCase line_cases[] = {
    // A 127-character line is read as the line and its own line end: that
    // line end is no repeat of the empty line before it.
    {"glued_127", crlf({"@ECHO OFF", "", p127, "C:\\SB16\\MIXERSET /P /Q"}),
     crlf({"@ECHO OFF", "", p127, "C:\\SB16\\MIXERSET /P /Q"})},
    // The second piece of a long line equals an earlier line.
    {"long_line_tail", crlf({"FILES=40", std::string(127, 'Z') + "FILES=40", "C:"}),
     crlf({"FILES=40", std::string(127, 'Z') + "FILES=40", "C:"})},
    // Two long lines that share their first piece are two lines.
    {"long_lines_same_start", crlf({long_a, long_b, "C:"}), crlf({long_a, long_b, "C:"})},
    // Whole repeats still go, long or short, the first staying in place.
    {"repeats", crlf({"C:", long_a, "MOUSE", long_a, "C:", "", ""}), crlf({"C:", long_a, "MOUSE", ""})},
};

class Lines : public Cleaning, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Lines, RemovesOnlyWholeRepeatedLines) {
    testutil::write_file(c / "BOOTDISK.SYS", crlf({"FILES=40"}));
    testutil::write_file(c / "BOOTDISK.BAT", GetParam().before);
    ASSERT_EQ(remove_duplicate_lines(run), 0);
    EXPECT_EQ(testutil::read_file(c / "BOOTDISK.BAT"), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cleaning, Lines, ::testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The user's own files under the names the cleaning would like to use.
struct TempCase {
    const char* name;
    std::vector<std::string> users_files;
};
void PrintTo(const TempCase& c, std::ostream* os) { *os << c.name; }

const TempCase temp_cases[] = {
    {"same_name", {"BOOTDISK.$$$"}},
    {"other_case", {"bootdisk.$$$"}},
    {"several", {"BOOTDISK.$$$", "bootdsk0.$$$", "BOOTDSK1.$$$"}},
};

class TempFile : public Cleaning, public ::testing::WithParamInterface<TempCase> {};

TEST_P(TempFile, LeavesTheUsersFileAlone) {
    testutil::write_file(c / "BOOTDISK.SYS", crlf({"FILES=40", "FILES=40"}));
    testutil::write_file(c / "BOOTDISK.BAT", crlf({"C:", "C:"}));
    for (const auto& f : GetParam().users_files) testutil::write_file(c / f, "the user's own " + f + "\r\n");
    ASSERT_EQ(remove_duplicate_lines(run), 0);
    EXPECT_EQ(testutil::read_file(c / "BOOTDISK.SYS"), crlf({"FILES=40"}));
    EXPECT_EQ(testutil::read_file(c / "BOOTDISK.BAT"), crlf({"C:"}));
    for (const auto& f : GetParam().users_files) EXPECT_EQ(testutil::read_file(c / f), "the user's own " + f + "\r\n");
    closeall(run);
    for (const auto& f : GetParam().users_files) EXPECT_EQ(testutil::read_file(c / f), "the user's own " + f + "\r\n");
}

// What the cleaning needs is claimed first (its file under the first free
// name, as large as the cleaned text); the cleaning then writes there, and
// nothing of the claim is left.
TEST_P(TempFile, ClaimedFirstTheCleaningLeavesNothingBehind) {
    testutil::write_file(c / "BOOTDISK.SYS", crlf({"FILES=40", "FILES=40"}));
    testutil::write_file(c / "BOOTDISK.BAT", crlf({"C:", "C:", "PATH C:\\DOS"}));
    for (const auto& f : GetParam().users_files) testutil::write_file(c / f, "the user's own " + f + "\r\n");
    auto before = std::filesystem::directory_iterator(c.path());
    std::size_t files_before = static_cast<std::size_t>(std::distance(before, {}));
    ASSERT_EQ(claim_cleaning(run), 0);
    auto claimed = std::filesystem::directory_iterator(c.path());
    EXPECT_EQ(static_cast<std::size_t>(std::distance(claimed, {})), files_before + 1);
    ASSERT_EQ(remove_duplicate_lines(run), 0);
    EXPECT_EQ(testutil::read_file(c / "BOOTDISK.SYS"), crlf({"FILES=40"}));
    EXPECT_EQ(testutil::read_file(c / "BOOTDISK.BAT"), crlf({"C:", "PATH C:\\DOS"}));
    auto after = std::filesystem::directory_iterator(c.path());
    EXPECT_EQ(static_cast<std::size_t>(std::distance(after, {})), files_before);
    for (const auto& f : GetParam().users_files) EXPECT_EQ(testutil::read_file(c / f), "the user's own " + f + "\r\n");
}

TEST_F(Cleaning, ClaimWithEveryNameTakenFailsAndCleansUp) {
    testutil::write_file(c / "BOOTDISK.SYS", crlf({"FILES=40"}));
    testutil::write_file(c / "BOOTDISK.BAT", crlf({"C:"}));
    std::vector<std::string> names = {"BOOTDISK.$$$"};
    for (int i = 0; i < 10; ++i) names.push_back("BOOTDSK" + std::to_string(i) + ".$$$");
    for (const auto& f : names) testutil::write_file(c / f, "the user's own " + f + "\r\n");
    run.made_new_config = run.made_new_auto = true;  // the working files are this run's own
    EXPECT_EQ(claim_cleaning(run), 1);
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.BAT"));
    for (const auto& f : names) EXPECT_EQ(testutil::read_file(c / f), "the user's own " + f + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cleaning, TempFile, ::testing::ValuesIn(temp_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
