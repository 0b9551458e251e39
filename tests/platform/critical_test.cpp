// The critical-error handler, reached the way every failing drive access
// reaches it: through the layer's access loop.
#include <gtest/gtest.h>

#include "platform/critical.h"
#include "platform/dos.h"
#include "platform/host/host.h"

namespace {

const std::string answer_line = "[T]ry again  [Q]uit";

struct Handler : ::testing::Test {
    std::string out;
    std::string keys;
    void SetUp() override {
        dos::harderr(handler);
        host::capture_console(&out);
    }
    void TearDown() override {
        host::capture_console(nullptr);
        host::script_console_input(nullptr);
        dos::harderr(nullptr);
    }
    // An access that fails `failures` times with `fault`, then succeeds.
    int run(int fault, int failures, const std::string& typed, int* calls = nullptr) {
        // The script is handed a pointer, so the keys sit in a member that outlives this call;
        // TearDown unhooks the script before the fixture goes.
        keys = typed;
        host::script_console_input(&keys);
        int n = 0;
        // n counts the calls as well as choosing the result: with failures = 2 the access returns
        // fault, fault, 0 and leaves n at 3.
        int r = host::access('A', [&] { return n++ < failures ? fault : 0; });
        if (calls) *calls = n;
        return r;
    }
};

TEST_F(Handler, EachCodeShowsItsTextAndTheAnswerLineThenRetries) {
    // Codes 8 and 12 are left out because they print nothing. Code 17's own text is the answer
    // line, so there the line is expected twice.
    const std::pair<int, std::string> cases[] = {
        {0, "\r\nYour disk is write protected! \r\nPlease remove write protection, replace disk and"},
        {1, "unknown unit"},
        {2,
         "\r\nPlease check to see there is a disk in drive A. If there is not\r\n"
         "please place a high-density disk in drive A. "},
        {3, "Unknown command"},
        {4, "Data error (CRC)"},
        {5, "Bad request"},
        {6, "Seek error"},
        {7, "Unknown media type"},
        {9, "printer out of paper"},
        {10, "Write Fault"},
        {11, "Read Fault"},
        {13, "Unknown Error"},
        {14, "Unknown Error"},
        {15, "Invalid disk change"},
        {16, "Device Error!"},
        {17, answer_line},
        {18, "Unknown Error"},
        {200, "Unknown Error"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        out.clear();
        int calls = 0;
        EXPECT_EQ(run(host::critical(code), 1, "T", &calls), 0);
        EXPECT_EQ(calls, 2);  // retried once, then it worked
        EXPECT_EQ(out, text + "\r\n" + answer_line);
    }
}

TEST_F(Handler, LongestTextFitsTheBuffer) {
    // 112 characters of text, 2 for the line break and 19 of answer line make 133; the buffer's
    // 134th byte is for the terminating zero.
    EXPECT_EQ(std::string(err_msg[2]).size() + 2 + answer_line.size(), 133u);
    EXPECT_EQ(sizeof handler_msg, 134u);
}

TEST_F(Handler, SectorNotFoundAndGeneralFailureArePassedOverSilently) {
    for (int code : {8, 12}) {
        out.clear();
        int calls = 0;
        EXPECT_NE(run(host::critical(code), 5, "", &calls), 0);  // the access fails
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(out, "");
    }
}

TEST_F(Handler, KeysOtherThanTAndQAreIgnoredLowerCaseCounts) {
    int calls = 0;
    // Of these keys only the t in xtab and the last T answer. The first error skips y, N, return,
    // escape and x; the second skips a and b.
    EXPECT_EQ(run(host::critical(2), 2, std::string("yN\r\x1b") + "xtabT", &calls), 0);
    EXPECT_EQ(calls, 3);
    // Two errors in a row show the text twice, one after the other.
    const std::string once = std::string(err_msg[2]) + "\r\n" + answer_line;
    EXPECT_EQ(out, once + once);
}

TEST_F(Handler, NotADiskErrorShowsOnlyDeviceErrorAndFails) {
    int calls = 0;
    // The scripted t would mean a retry if it were taken as an answer, so a single call shows that
    // no question was asked.
    int r = run(host::DEVICE_ERROR, 5, "t", &calls);
    EXPECT_EQ(r, 2);  // the access fails with the code the handler gave
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out, "Device Error!");
}

TEST_F(Handler, QuitEndsTheProgramAtOnceWithStatusOne) {
    for (const char* key : {"Q", "q", ""}) {  // end of input answers quit
        // EXPECT_EXIT runs the block in a child process. If the access came back instead of ending
        // the program, _Exit(0) would give status 0 and the check for 1 would fail.
        EXPECT_EXIT(
            {
                run(host::critical(0), 1, key);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), "");
    }
}

TEST_F(Handler, WithoutAHandlerTheAccessJustFails) {
    dos::harderr(nullptr);
    int calls = 0;
    EXPECT_NE(run(host::critical(2), 5, "", &calls), 0);
    EXPECT_EQ(calls, 1);
}

}  // namespace
