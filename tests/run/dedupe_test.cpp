// The duplicate removal on its own, over a folder drive C:: what a file
// holds afterwards, byte for byte, and which temporary file it used.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "run/dedupe.h"
#include "testutil.h"

namespace {

const char* const tmp_names[] = {"C:\\DEDUPE.$$$", "C:\\DEDUPE0.$$$"};

// What the removal must make of a file: text as a text stream reads it
// (carriage returns dropped, nothing from the first Ctrl-Z on), the first
// of each line kept, line feeds written as CR LF.
std::string model(const std::string& raw) {
    std::string text;
    for (char ch : raw) {
        if (ch == 0x1A) break;
        if (ch != '\r') text += ch;
    }
    std::set<std::string> seen;
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(at, end - at);
        at = end;
        if (!seen.insert(line).second) continue;
        for (char ch : line) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    }
    return out;
}

// Many lines, most of them repeats of a few hundred, some long.
std::string many_lines(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        int k = (i * 7919) % 331;
        s += "SET V" + std::to_string(k) + "=" + std::string(k % 5 == 0 ? 150 + k : k % 40, 'A' + k % 26) + "\r\n";
    }
    return s;
}

struct Case {
    const char* name;
    std::string before;
    Dedupe result;
    std::string after;  // empty: the model's answer
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string p127(127, 'P');
const std::string p254(254, 'Q');

const Case cases[] = {
    {"empty", "", Dedupe::Empty, ""},
    {"only_ctrl_z",
     "\x1A"
     "C:\r\n",
     Dedupe::Empty,
     "\x1A"
     "C:\r\n"},
    {"no_repeats", "A\r\nB\r\n", Dedupe::Done, "A\r\nB\r\n"},
    {"repeats_keep_first", "C:\r\nMOUSE\r\nC:\r\n\r\n\r\nMOUSE\r\n", Dedupe::Done, "C:\r\nMOUSE\r\n\r\n"},
    {"bare_line_feeds", "A\nA\nB\n", Dedupe::Done, "A\r\nB\r\n"},
    {"last_line_without_end", "A\r\nB\r\nB", Dedupe::Done, "A\r\nB\r\nB"},
    {"ctrl_z_ends",
     "A\r\nB\r\n\x1A"
     "A\r\nC\r\n",
     Dedupe::Done, "A\r\nB\r\n"},
    // A 127-character line and its line end are one line, no repeat of an
    // empty line.
    {"glued_127", "\r\n" + p127 + "\r\n" + p127 + "\r\n", Dedupe::Done, "\r\n" + p127 + "\r\n"},
    // Long lines sharing their first piece, or a piece equal to a line.
    {"long_lines", p254 + "X\r\n" + p254 + "Y\r\n" + p254 + "X\r\nX\r\n", Dedupe::Done,
     p254 + "X\r\n" + p254 + "Y\r\nX\r\n"},
    {"tail_piece_is_a_line", "FILES=40\r\n" + p127 + "FILES=40\r\n", Dedupe::Done,
     "FILES=40\r\n" + p127 + "FILES=40\r\n"},
    {"thousands_of_lines", many_lines(4000), Dedupe::Done, ""},
};

struct DriveC : ::testing::Test {
    testutil::TempDir c;
    void SetUp() override { host::set_drive('C', host::make_folder_drive(c.path())); }
    void TearDown() override { host::reset_drives(); }
};

class Dedupes : public DriveC, public ::testing::WithParamInterface<Case> {};

TEST_P(Dedupes, LeavesTheFirstOfEachLine) {
    const Case& k = GetParam();
    testutil::write_file(c / "WORK.BAT", k.before);
    const char* in_use = nullptr;
    EXPECT_EQ(remove_repeated_lines("C:\\WORK.BAT", tmp_names, 2, in_use), k.result);
    std::string want = k.after.empty() && !k.before.empty() ? model(k.before) : k.after;
    EXPECT_EQ(testutil::read_file(c / "WORK.BAT"), want);
    EXPECT_EQ(in_use, nullptr);
    EXPECT_FALSE(testutil::exists(c / "DEDUPE.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Dedupe, Dedupes, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The model itself, on a case written out by hand.
TEST(DedupeModel, MatchesAHandMadeAnswer) {
    EXPECT_EQ(model("A\r\nB\nA\r\n\x1A"
                    "B"),
              "A\r\nB\r\n");
}

struct TempNames : DriveC {};

// Every temporary name taken by the user: a failure, the user's files and
// the working file left as they were.
TEST_F(TempNames, AllTakenFailsAndTouchesNothing) {
    testutil::write_file(c / "WORK.BAT", "A\r\nA\r\n");
    testutil::write_file(c / "DEDUPE.$$$", "mine\r\n");
    testutil::write_file(c / "DEDUPE0.$$$", "mine too\r\n");
    const char* in_use = nullptr;
    EXPECT_EQ(remove_repeated_lines("C:\\WORK.BAT", tmp_names, 2, in_use), Dedupe::Failed);
    EXPECT_EQ(in_use, nullptr);
    EXPECT_EQ(testutil::read_file(c / "WORK.BAT"), "A\r\nA\r\n");
    EXPECT_EQ(testutil::read_file(c / "DEDUPE.$$$"), "mine\r\n");
    EXPECT_EQ(testutil::read_file(c / "DEDUPE0.$$$"), "mine too\r\n");
}

TEST_F(TempNames, TheNextFreeNameIsUsed) {
    testutil::write_file(c / "WORK.BAT", "A\r\nA\r\n");
    testutil::write_file(c / "DEDUPE.$$$", "mine\r\n");
    const char* in_use = nullptr;
    EXPECT_EQ(remove_repeated_lines("C:\\WORK.BAT", tmp_names, 2, in_use), Dedupe::Done);
    EXPECT_EQ(testutil::read_file(c / "WORK.BAT"), "A\r\n");
    EXPECT_EQ(testutil::read_file(c / "DEDUPE.$$$"), "mine\r\n");
    EXPECT_FALSE(testutil::exists(c / "DEDUPE0.$$$"));
}

TEST_F(TempNames, AMissingFileFails) {
    const char* in_use = nullptr;
    EXPECT_EQ(remove_repeated_lines("C:\\NONE.BAT", tmp_names, 2, in_use), Dedupe::Failed);
    EXPECT_EQ(in_use, nullptr);
}

}  // namespace
