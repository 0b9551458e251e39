// The basic and full line tests on upper-cased lines.
#include <gtest/gtest.h>

#include <cstring>

#include "lines/lines.h"

namespace {

struct LineTestCase {
    const char* read;      // the line as read
    const char* upper;     // what upper-casing leaves in the buffer
    bool basic;
    bool full;
};

const LineTestCase kLineTests[] = {
    {"rem device=c:\\dos\\mouse.sys\n", "REM DEVICE=C:\\DOS\\MOUSE.SYS\n", false, false},
    {"REMOUSE.COM\n", "REMOUSE.COM\n", false, false},
    {"Remark\n", "REMARK\n", false, false},
    {" REM DEVICE=C:\\DOS\\SETVER.EXE\n", " REM DEVICE=C:\\DOS\\SETVER.EXE\n", true, true},
    {"@REM X\n", "@REM X\n", true, true},
    {":MOUSE\n", ":MOUSE\n", false, false},
    {"::comment\n", "::COMMENT\n", false, false},
    {"[SB16]\n", "[SB16]\n", true, false},
    {"MENUITEM=CDROM, CD-ROM support\n", "MENUITEM=CDROM, CD-ROM SUPPORT\n", true, false},
    {"submenu=x\n", "SUBMENU=X\n", true, false},
    {"DEVICE=C:\\MENU\\MSCDEX.EXE\n", "DEVICE=C:\\MENU\\MSCDEX.EXE\n", true, false},
    {"device=c:\\windows\\himem.sys\n", "DEVICE=C:\\WINDOWS\\HIMEM.SYS\n", true, true},
    {"RE\n", "RE\n", true, true},
    {"", "", true, true},
    {"\n", "\n", true, true},
    {"x [SB16]\n", "X [SB16]\n", true, true},
    {"\xe4rem\n", "\xe4REM\n", true, true},
};

class LineTests : public ::testing::TestWithParam<LineTestCase> {};

TEST_P(LineTests, UpperCasedThenTested) {
    const LineTestCase& c = GetParam();
    char line[LINE_SIZE];
    std::strcpy(line, c.read);
    dos::strupr(line);
    EXPECT_STREQ(line, c.upper);
    EXPECT_EQ(basic_line_test(line), c.basic);
    EXPECT_EQ(full_line_test(line), c.full);
    EXPECT_TRUE(passes_line_test(LineTest::None, line));
    EXPECT_EQ(passes_line_test(LineTest::Basic, line), c.basic);
    EXPECT_EQ(passes_line_test(LineTest::Full, line), c.full);
}

INSTANTIATE_TEST_SUITE_P(Table, LineTests, ::testing::ValuesIn(kLineTests));

}  // namespace
