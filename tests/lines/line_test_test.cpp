// The basic and full line tests on upper-cased lines.
#include <gtest/gtest.h>

#include <cstring>

#include "lines/lines.h"

namespace {

struct LineTestCase {
    const char* read;   // the line as read
    const char* upper;  // what upper-casing leaves in the buffer
    bool basic;
    bool full;
};

// The lines of the worked examples are in examples_test.cpp.
const LineTestCase kLineTests[] = {
    {"Remark\n", "REMARK\n", false, false},
    {"@REM X\n", "@REM X\n", true, true},
    {"::comment\n", "::COMMENT\n", false, false},
    {"submenu=x\n", "SUBMENU=X\n", true, false},
    {"RE\n", "RE\n", true, true},
    {"", "", true, true},
    {"\n", "\n", true, true},
    {"x [SB16]\n", "X [SB16]\n", true, true},
    {"\xe4rem\n", "\xe4REM\n", true, true},
    // An ECHO command only prints its text: it fails like a remark.
    {"ECHO STARTING CD DRIVER (MSCDEX)\n", "ECHO STARTING CD DRIVER (MSCDEX)\n", false, false},
    {"@echo off\n", "@ECHO OFF\n", false, false},
    {"  @ Echo Loading mouse\n", "  @ ECHO LOADING MOUSE\n", false, false},
    {"\techo\tx\n", "\tECHO\tX\n", false, false},
    {"ECHO.\n", "ECHO.\n", false, false},
    {"ECHO:MSCDEX\n", "ECHO:MSCDEX\n", false, false},
    {"ECHO\n", "ECHO\n", false, false},
    {"echo", "ECHO", false, false},
    {"ECHOES.COM /MSCDEX\n", "ECHOES.COM /MSCDEX\n", true, true},
    {"C:\\ECHO\\MSCDEX.EXE\n", "C:\\ECHO\\MSCDEX.EXE\n", true, true},
    {"SET ECHO=MOUSE\n", "SET ECHO=MOUSE\n", true, true},
    {"@@ECHO X\n", "@@ECHO X\n", true, true},
    {"ECHO/MOUSE\n", "ECHO/MOUSE\n", true, true},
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
