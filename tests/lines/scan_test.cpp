// The scan forms and get_standard_string over real text files on drive C:.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lines/lines.h"
#include "platform/host/host.h"
#include "testutil.h"

namespace {

enum class Form { First, FirstGlobal, All, Standard };
enum class Extra { None, NoPower, NotSet };

struct ScanCase {
    const char* name;
    std::string file;  // bytes on disk
    const char* keyword;
    LineTest test;
    Extra extra;
    Form form;
    std::int16_t stop_before;  // FirstGlobal only
    std::vector<std::string> picked;
    std::int16_t stop_after;  // FirstGlobal only
};

const std::string k127(127, 'A');

const ScanCase kScans[] = {
    // Pieces of a long line are lines of their own.
    {"KeywordInContinuationPiece",
     std::string(130, 'A') + "MOUSE\r\n",
     "MOUSE",
     LineTest::Basic,
     Extra::None,
     Form::All,
     0,
     {"AAAMOUSE\n"},
     0},
    {"FirstPieceHasNoLineFeed",
     "MOUSE" + std::string(200, 'X') + "\r\nLH MOUSE\r\n",
     "MOUSE",
     LineTest::Basic,
     Extra::None,
     Form::All,
     0,
     {"MOUSE" + std::string(122, 'X'), "LH MOUSE\n"},
     0},
    {"StandardPicksFirstPiece",
     "DEVICE=C:\\SB\\" + std::string(150, 'B') + ".SYS\r\n",
     "DEVICE",
     LineTest::Full,
     Extra::None,
     Form::Standard,
     0,
     {("DEVICE=C:\\SB\\" + std::string(150, 'B')).substr(0, 127)},
     0},
    {"ContinuationPieceWithRem", k127 + "REM MOUSE\r\n", "MOUSE", LineTest::Basic, Extra::None, Form::All, 0, {}, 0},
    {"ContinuationPieceWithRemNoTest",
     k127 + "rem mouse\r\n",
     "MOUSE",
     LineTest::None,
     Extra::None,
     Form::All,
     0,
     {"REM MOUSE\n"},
     0},
    {"ExactlyOnePieceThenLineFeed",
     k127 + "\r\nMOUSE\r\n",
     "",
     LineTest::None,
     Extra::None,
     Form::All,
     0,
     {k127, "\n", "MOUSE\n"},
     0},
    // The last line without a line feed is handed on without one.
    {"LastLineNoLineFeed",
     "FILES=30\r\ndevice=c:\\mouse\\mouse.sys",
     "MOUSE",
     LineTest::Basic,
     Extra::None,
     Form::First,
     0,
     {"DEVICE=C:\\MOUSE\\MOUSE.SYS"},
     0},
    {"LastLineNoLineFeedStandard",
     "FILES=30\r\nlh mouse",
     "MOUSE",
     LineTest::Full,
     Extra::None,
     Form::Standard,
     0,
     {"LH MOUSE"},
     0},
    // Text mode: carriage returns dropped, Ctrl-Z ends the file.
    {"CtrlZEndsTheFile",
     "rem mouse\r\nlh mouse\r\n\x1aMOUSE2\r\n",
     "MOUSE",
     LineTest::Basic,
     Extra::None,
     Form::All,
     0,
     {"LH MOUSE\n"},
     0},
    {"LoneCarriageReturnsDropped",
     "LH\rMOUSE\r\r\n",
     "MOUSE",
     LineTest::Basic,
     Extra::None,
     Form::All,
     0,
     {"LHMOUSE\n"},
     0},
    // Two active lines: first-match and get_standard_string take the first,
    // all-match both in file order.
    {"TwoLinesFirst",
     "rem mouse.com\r\nmouse.com /y\r\nlh c:\\mouse\\mouse.com\r\n",
     "MOUSE",
     LineTest::Basic,
     Extra::None,
     Form::First,
     0,
     {"MOUSE.COM /Y\n"},
     0},
    {"TwoLinesAll",
     "rem mouse.com\r\nmouse.com /y\r\nlh c:\\mouse\\mouse.com\r\n",
     "MOUSE",
     LineTest::Basic,
     Extra::None,
     Form::All,
     0,
     {"MOUSE.COM /Y\n", "LH C:\\MOUSE\\MOUSE.COM\n"},
     0},
    {"TwoLinesStandard",
     "rem mouse.com\r\nmouse.com /y\r\nlh c:\\mouse\\mouse.com\r\n",
     "MOUSE",
     LineTest::Full,
     Extra::None,
     Form::Standard,
     0,
     {"MOUSE.COM /Y\n"},
     0},
    // A global stop flag: non-zero at the start picks nothing and stays;
    // zero picks the first line and becomes 1.
    {"GlobalFlagSet",
     "PATH C:\\DOS\r\nPATH %PATH%;C:\\X\r\n",
     "PATH",
     LineTest::Basic,
     Extra::None,
     Form::FirstGlobal,
     1,
     {},
     1},
    {"GlobalFlagOther", "PATH C:\\DOS\r\n", "PATH", LineTest::Basic, Extra::None, Form::FirstGlobal, -7, {}, -7},
    {"GlobalFlagClear",
     "PATH C:\\DOS\r\nPATH C:\\X\r\n",
     "PATH",
     LineTest::Basic,
     Extra::None,
     Form::FirstGlobal,
     0,
     {"PATH C:\\DOS\n"},
     1},
    {"GlobalFlagNoPick", "REM PATH C:\\DOS\r\n", "PATH", LineTest::Basic, Extra::None, Form::FirstGlobal, 0, {}, 0},
    // ECHO lines fail the line tests like remarks, in either file.
    {"EchoAboveExtensionLine",
     "ECHO STARTING CD DRIVER (MSCDEX)\r\n@echo off\r\nMSCDEX /D:MSCD001 /L:D\r\n",
     "MSCDEX",
     LineTest::Basic,
     Extra::None,
     Form::FirstGlobal,
     0,
     {"MSCDEX /D:MSCD001 /L:D\n"},
     1},
    {"EchoAboveDriverLine",
     "echo. ASPI driver next\r\nDEVICE=USBASPI.SYS /V\r\n",
     "ASPI",
     LineTest::Full,
     Extra::None,
     Form::Standard,
     0,
     {"DEVICE=USBASPI.SYS /V\n"},
     0},
    {"EchoWithoutLineTestPicked",
     "ECHO MOUSE\r\n",
     "MOUSE",
     LineTest::None,
     Extra::None,
     Form::First,
     0,
     {"ECHO MOUSE\n"},
     0},
    // Menu lines and headers.
    {"MenuHeaderOnly",
     "[MOUSE]\r\nREM MOUSE\r\n:MOUSE\r\n",
     "MOUSE",
     LineTest::Full,
     Extra::None,
     Form::Standard,
     0,
     {},
     0},
    {"MenuHeaderBasicPicks", "[MOUSE]\r\n", "MOUSE", LineTest::Basic, Extra::None, Form::First, 0, {"[MOUSE]\n"}, 0},
    {"MenuInPathSkipped",
     "DEVICE=C:\\MENU\\MOUSE.SYS\r\nDEVICE=C:\\MOUSE.SYS\r\n",
     "MOUSE",
     LineTest::Full,
     Extra::None,
     Form::Standard,
     0,
     {"DEVICE=C:\\MOUSE.SYS\n"},
     0},
    {"LineInMenuBlockPicked",
     "[CD]\r\nDEVICE=C:\\CD\\CD.SYS\r\n",
     "CD.SYS",
     LineTest::Full,
     Extra::None,
     Form::Standard,
     0,
     {"DEVICE=C:\\CD\\CD.SYS\n"},
     0},
    // Keywords: plain substrings of the upper-cased line, upper case only.
    {"LowerCaseKeywordNeverMatches", "mouse\r\nMOUSE\r\n", "mouse", LineTest::None, Extra::None, Form::All, 0, {}, 0},
    {"SubstringInName",
     "set mousedir=c:\\m\r\n",
     "MOUSE",
     LineTest::None,
     Extra::None,
     Form::First,
     0,
     {"SET MOUSEDIR=C:\\M\n"},
     0},
    {"HighBytesKept",
     "d\xe9vice=\xe4mouse\r\n",
     "MOUSE",
     LineTest::Basic,
     Extra::None,
     Form::All,
     0,
     {"D\xe9VICE=\xe4MOUSE\n"},
     0},
    // A held piece reaches the keyword search only when it holds every pair
    // of neighbouring characters of the keyword: the filter must never drop
    // a line that holds the keyword, and the search still decides.
    {"OneCharacterKeywordHasNoPairs",
     "Q\r\nXQ\r\nNONE\r\n",
     "Q",
     LineTest::None,
     Extra::None,
     Form::All,
     0,
     {"Q\n", "XQ\n"},
     0},
    {"KeywordAtPieceStartAndEnd",
     "MSCDEX /S\r\nLH MSCDEX\r\n" + std::string(121, 'A') + "MSCDEX\r\n",
     "MSCDEX",
     LineTest::None,
     Extra::None,
     Form::All,
     0,
     {"MSCDEX /S\n", "LH MSCDEX\n", std::string(121, 'A') + "MSCDEX"},
     0},
    {"CharactersWithoutTheirPairs",
     "BA CB\r\nAB BC\r\nABC\r\n",
     "ABC",
     LineTest::None,
     Extra::None,
     Form::All,
     0,
     {"ABC\n"},
     0},
    {"RepeatedLetterPairs",
     "SET S\r\nSS\r\nASSIGN\r\n",
     "SS",
     LineTest::None,
     Extra::None,
     Form::All,
     0,
     {"SS\n", "ASSIGN\n"},
     0},
    {"KeywordWithBlankAndPunctuation",
     "SET  BLASTER=A220\r\nSET BLASTER=A220\r\n",
     "SET BLASTER=",
     LineTest::Basic,
     Extra::None,
     Form::Standard,
     0,
     {"SET BLASTER=A220\n"},
     0},
    {"HighBytePairs",
     "\x82T\xe9\r\nX\x82T\xe9Y\r\n",
     "\x82T\xe9",
     LineTest::None,
     Extra::None,
     Form::All,
     0,
     {"\x82T\xe9\n", "X\x82T\xe9Y\n"},
     0},
    {"LowerCaseLineUpperCasedBeforeItsPairs",
     "lh c:\\dos\\mscdex.exe\r\n",
     "MSCDEX",
     LineTest::Basic,
     Extra::None,
     Form::First,
     0,
     {"LH C:\\DOS\\MSCDEX.EXE\n"},
     0},
    {"EmptyFile", "", "MOUSE", LineTest::None, Extra::None, Form::All, 0, {}, 0},
    {"EmptyFileStandard", "", "MOUSE", LineTest::Full, Extra::None, Form::Standard, 0, {}, 0},
    {"OnlyCtrlZ", "\x1a", "", LineTest::None, Extra::None, Form::All, 0, {}, 0},
    // Extra conditions, after the keyword and the line test.
    {"ExtraNoPower",
     "DEVICE=C:\\CD\\CD.SYS\r\nDEVICE=C:\\CD\\POWER.EXE\r\nDEVICE=C:\\CD\\X.SYS\r\n",
     "C:\\CD\\",
     LineTest::Basic,
     Extra::NoPower,
     Form::All,
     0,
     {"DEVICE=C:\\CD\\CD.SYS\n", "DEVICE=C:\\CD\\X.SYS\n"},
     0},
    {"ExtraNotSet",
     "SET MOUSE=C:\\M\r\nlh mouse\r\n",
     "MOUSE",
     LineTest::Basic,
     Extra::NotSet,
     Form::First,
     0,
     {"LH MOUSE\n"},
     0},
};

class Scan : public ::testing::TestWithParam<ScanCase> {
protected:
    void SetUp() override { host::set_drive('C', host::make_folder_drive(dir_.path())); }
    void TearDown() override {
        dos::fclose(stream_);
        host::reset_drives();
    }
    dos::FILE* open(const std::string& bytes) {
        testutil::write_file(dir_ / "X.SYS", bytes);
        stream_ = dos::fopen("C:\\X.SYS", "rt");
        return stream_;
    }
    testutil::TempDir dir_;
    dos::FILE* stream_ = nullptr;
};

bool extra_ok(Extra extra, const char* line) {
    switch (extra) {
    case Extra::NoPower: return !dos::strstr(line, "POWER");
    case Extra::NotSet: return dos::strncmp(line, "SET", 3) != 0;
    case Extra::None: break;
    }
    return true;
}

std::vector<std::string> run_scan(const ScanCase& c, dos::FILE* stream, std::int16_t& stop) {
    std::vector<std::string> picked;
    auto extra = [&](const char* line) { return extra_ok(c.extra, line); };
    auto action = [&](const char* line) { picked.emplace_back(line); };
    switch (c.form) {
    case Form::First: first_match_scan(stream, c.keyword, c.test, extra, action); break;
    case Form::FirstGlobal: first_match_scan(stream, c.keyword, c.test, stop, extra, action); break;
    case Form::All: all_match_scan(stream, c.keyword, c.test, extra, action); break;
    case Form::Standard: {
        char dest[LINE_SIZE];
        std::fill(std::begin(dest), std::end(dest), '#');
        std::int16_t got = get_standard_string(stream, c.keyword, dest);
        EXPECT_EQ(got, dest[0] ? 1 : 0);
        EXPECT_LT(std::string(dest, sizeof dest).find('\0'), sizeof dest);
        if (got) picked.emplace_back(dest);
        break;
    }
    }
    return picked;
}

TEST_P(Scan, PicksInFileOrder) {
    const ScanCase& c = GetParam();
    dos::FILE* stream = open(c.file);
    ASSERT_NE(stream, nullptr);
    std::int16_t stop = c.stop_before;
    EXPECT_EQ(run_scan(c, stream, stop), c.picked);
    if (c.form == Form::FirstGlobal) {
        EXPECT_EQ(stop, c.stop_after);
    }
    // Every scan rewinds first: a second scan over the same stream agrees.
    stop = c.stop_before;
    EXPECT_EQ(run_scan(c, stream, stop), c.picked);
    // The file held in memory gives the same picks, the flag the same value.
    ASSERT_TRUE(hold_scan_file(stream));
    stop = c.stop_before;
    EXPECT_EQ(run_scan(c, stream, stop), c.picked);
    if (c.form == Form::FirstGlobal) {
        EXPECT_EQ(stop, c.stop_after);
    }
    forget_scan_files();
}

INSTANTIATE_TEST_SUITE_P(Table, Scan, ::testing::ValuesIn(kScans),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// A found-count that is also the scan's stop flag (mousefound, foundpath)
// is the detector's to count: the scan only makes a flag the action left at
// zero non-zero, and never overwrites the action's count.
TEST(ScanCountingFlag, ActionsCountStays) {
    testutil::TempDir dir;
    testutil::write_file(dir / "A.BAT", "PATH C:\\DOS\r\nPATH C:\\X\r\n");
    host::set_drive('C', host::make_folder_drive(dir.path()));
    dos::FILE* stream = dos::fopen("C:\\A.BAT", "rt");
    ASSERT_NE(stream, nullptr);
    const struct {
        std::int16_t added;  // by the action
        std::int16_t want;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {-3, -3}};
    for (const auto& c : cases) {
        std::int16_t count = 0;
        int picks = 0;
        first_match_scan(stream, "PATH", LineTest::Basic, count, no_extra, [&](const char*) {
            ++picks;
            count = static_cast<std::int16_t>(count + c.added);
        });
        EXPECT_EQ(picks, 1) << c.added;
        EXPECT_EQ(count, c.want) << c.added;
    }
    dos::fclose(stream);
    host::reset_drives();
}

// A local stop flag starts cleared at every scan: one pick each time, even
// after a scan that picked.
TEST(ScanLocalFlag, ClearedAtEachScan) {
    testutil::TempDir dir;
    testutil::write_file(dir / "C.SYS", "DPMS\r\nDPMS\r\n");
    host::set_drive('C', host::make_folder_drive(dir.path()));
    dos::FILE* stream = dos::fopen("C:\\C.SYS", "rt");
    ASSERT_NE(stream, nullptr);
    for (int round = 0; round < 3; ++round) {
        int picks = 0;
        first_match_scan(stream, "DPMS", LineTest::Basic, no_extra, [&](const char*) { ++picks; });
        EXPECT_EQ(picks, 1);
    }
    char dest[LINE_SIZE] = "junk";
    EXPECT_EQ(get_standard_string(stream, "NOTHERE", dest), 0);
    EXPECT_STREQ(dest, "");
    dos::fclose(stream);
    host::reset_drives();
}

// A file too big to hold is read from the disk at every scan, with the
// same picks; one held file does not stand in for another stream.
TEST(ScanHeld, TooBigFileStaysOnDiskAndStreamsKeepApart) {
    testutil::TempDir dir;
    std::string big;
    const std::string filler = "REM A FILLER LINE OF SIXTY-FOUR CHARACTERS WITH ITS CR LF.....\r\n";
    while (big.size() <= MAX_HELD_BYTES) big += filler;
    big += "lh c:\\mouse\\mouse.com\r\n";
    testutil::write_file(dir / "BIG.BAT", big);
    testutil::write_file(dir / "SMALL.SYS", "DPMS\r\nlh mouse\r\n");
    host::set_drive('C', host::make_folder_drive(dir.path()));
    dos::FILE* large = dos::fopen("C:\\BIG.BAT", "rt");
    dos::FILE* small = dos::fopen("C:\\SMALL.SYS", "rt");
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(hold_scan_file(large));
    EXPECT_TRUE(hold_scan_file(small));
    std::vector<std::string> picked;
    auto take = [&](const char* line) { picked.emplace_back(line); };
    all_match_scan(large, "MOUSE", LineTest::Basic, no_extra, take);
    all_match_scan(small, "MOUSE", LineTest::Basic, no_extra, take);
    EXPECT_EQ(picked, (std::vector<std::string>{"LH C:\\MOUSE\\MOUSE.COM\n", "LH MOUSE\n"}));
    forget_scan_files();
    dos::fclose(large);
    dos::fclose(small);
    host::reset_drives();
}

}  // namespace
