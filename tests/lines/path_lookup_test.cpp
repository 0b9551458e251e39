// A program named on the boot drive without a directory, looked up as the
// machine's command interpreter found it: the root first, then the PATH of
// the AUTOEXEC file being scanned. Only batch-mode lines are looked up.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "lines/lines.h"
#include "platform/host/host.h"
#include "testutil.h"

namespace {

// Checks how strip_real_filename completes a program's bare name, by building a small drive C: for
// each row and comparing the one rewritten line. The fixture mounts a fresh temporary folder, the
// test body fills it with program and AUTOEXEC files, and the rewriting then looks at them through
// the host drive. The AUTOEXEC name passed in decides whose PATH counts. Where the search finds
// nothing or is not made, the row expects a line without a PATH directory added.
constexpr std::int16_t CONFIG = STRIP_CONFIG;
constexpr std::int16_t BATCH = STRIP_BATCH;

struct LookupCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<std::string> files;  // under C:\, "/" between folders; a final "/" makes a folder
    std::string autoexec_bat;        // with line feeds; empty: no file
    std::string autoexec_dos;
    // Not handed to the rewriting: it only chooses which AUTOEXEC name the test passes.
    std::int16_t scancount;  // 0 first pass, 1 second
    // A bare pointer, like after, so the text must outlive the table: a literal or one of the
    // strings below, never a temporary.
    const char* given;       // without its line feed
    std::int16_t mode;
    // A found program gains its directory but no extension: CTMOUSE.EXE in C:\\DRIVERS turns "LH
    // CTMOUSE /R2" into "C:\\DRIVERS\\CTMOUSE /R2".
    const char* after;
};
// Prints the row's name in place of the raw bytes of a struct that holds strings and a vector.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

// The order of the two directories matters: with TOOL.BAT in DOS and TOOL.COM in DRIVERS, the row
// expects C:\\DOS, since an earlier directory beats a better extension.
const std::string kPath = "PATH C:\\DOS;C:\\DRIVERS\n";
// 120 characters: with "C:" in front the line fits, with "C:\\DRIVERS\\" not.
const std::string kLongCommand = "CTMOUSE /A" + std::string(109, ' ') + "B";
// Needs a name of its own because the table keeps only its c_str(). "C:" makes 122 characters of
// the 120, while "C:\\DRIVERS\\" would make 131, so the row expects this shorter form although the
// program is in the PATH.
const std::string kLongCommandOnC = "C:" + kLongCommand;
// The length is exact. "PATH C:\\" and the 108 letters make 116 characters, and ";C:\\DRIVERS"
// brings them to 127, where a line read in one piece ends. The cut thus falls just before the "2"
// and leaves the name of a folder that does exist and holds the program. The row still expects
// "C:CTMOUSE", so the cut entry must not be used. Changing the 108 would move the cut and lose the
// case.
const std::string kLongPathLine = "PATH C:\\" + std::string(108, 'Y') + ";C:\\DRIVERS2\n";

// Has to stay below the strings it uses, since they are built at run time in the order they are
// written here. Many rows place the program in a folder and still expect "C:CTMOUSE": they prove
// that a directory is not searched, so the file in them is needed for the row to mean anything.
const LookupCase kLookups[] = {
    // Where the program is found.
    {"FoundInSecondPathDirectory",
     {"DRIVERS/CTMOUSE.EXE"},
     kPath,
     "",
     0,
     "LH CTMOUSE /R2",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE /R2"},
    {"NameWithExtensionAsWritten",
     {"DOS/MSCDEX.EXE"},
     kPath,
     "",
     0,
     "C:\\386MAX\\386LOAD PROG=MSCDEX.EXE /D:MSCD001",
     BATCH,
     "C:\\DOS\\MSCDEX.EXE /D:MSCD001"},
    {"RootWinsOverPath",
     {"CTMOUSE.COM", "DRIVERS/CTMOUSE.EXE"},
     kPath,
     "",
     0,
     "LH CTMOUSE /R2",
     BATCH,
     "C:CTMOUSE /R2"},
    {"RootWinsForBackslashForm",
     {"CTMOUSE.EXE", "DRIVERS/CTMOUSE.EXE"},
     kPath,
     "",
     0,
     "LOADHIGH CTMOUSE",
     BATCH,
     "C:\\CTMOUSE"},
    {"FoundNowhere", {"GAMES/CTMOUSE.EXE"}, kPath, "", 0, "LH CTMOUSE /R2", BATCH, "C:CTMOUSE /R2"},
    {"FirstDirectoryWinsOverBetterExtension",
     {"DOS/TOOL.BAT", "DRIVERS/TOOL.COM"},
     kPath,
     "",
     0,
     "TOOL /X",
     BATCH,
     "C:\\DOS\\TOOL /X"},
    {"OtherExtensionsPassedOver",
     {"DRIVERS/TOOL.EXE", "DRIVERS/TOOL.COM", "DOS/TOOL.TXT"},
     kPath,
     "",
     0,
     "TOOL",
     BATCH,
     "C:\\DRIVERS\\TOOL"},
    {"OtherExtensionNotTried", {"DOS/MSCDEX.EXE"}, kPath, "", 0, "MSCDEX.COM /D:X", BATCH, "C:MSCDEX.COM /D:X"},
    {"BareNameNotTried", {"DOS/README"}, kPath, "", 0, "README", BATCH, "C:README"},
    {"FolderNamedLikeTheProgram",
     {"DOS/CTMOUSE.EXE/", "DRIVERS/CTMOUSE.EXE"},
     kPath,
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE"},
    // Which lines are looked up.
    {"ConfigModeNotLookedUp", {"DRIVERS/CTMOUSE.EXE"}, kPath, "", 0, "LH CTMOUSE /R2", CONFIG, "DEVICE=C:CTMOUSE /R2"},
    {"ConfigDriverNotLookedUp",
     {"DRIVERS/USBASPI.SYS"},
     kPath,
     "",
     0,
     "DEVICE=USBASPI.SYS /V",
     CONFIG,
     "DEVICE=C:\\USBASPI.SYS /V"},
    {"DriverWithoutPathInBatchMode",
     {"DRIVERS/CTMOUSE.EXE"},
     kPath,
     "",
     0,
     "DEVICEHIGH=CTMOUSE.EXE /R2",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE.EXE /R2"},
    {"LoadhighWithoutPath", {"DRIVERS/CTMOUSE.EXE"}, kPath, "", 0, "LOADHIGH CTMOUSE", BATCH, "C:\\DRIVERS\\CTMOUSE"},
    {"XloadWithoutPath",
     {"DOS/MSCDEX.EXE"},
     kPath,
     "",
     0,
     "XLOAD.EXE -Z=(64) MSCDEX /D:MSCD001",
     BATCH,
     "C:\\DOS\\MSCDEX /D:MSCD001"},
    {"CommandWithoutColon",
     {"DOS/MSCDEX.EXE"},
     kPath,
     "",
     0,
     "MSCDEX /D:MSCD001 /L:D",
     BATCH,
     "C:\\DOS\\MSCDEX /D:MSCD001 /L:D"},
    {"CommandWithBootDrive", {"DRIVERS/CTMOUSE.EXE"}, kPath, "", 0, "C:CTMOUSE /R2", BATCH, "C:\\DRIVERS\\CTMOUSE /R2"},
    {"SwitchJoinedToName", {"DRIVERS/CTMOUSE.EXE"}, kPath, "", 0, "CTMOUSE/R2", BATCH, "C:\\DRIVERS\\CTMOUSE/R2"},
    {"ProgramWithDirectory", {"DRIVERS/CTMOUSE.EXE"}, kPath, "", 0, "C:\\UTIL\\CTMOUSE", BATCH, "C:\\UTIL\\CTMOUSE"},
    {"ProgramOnOtherDrive", {"DRIVERS/CTMOUSE.EXE"}, kPath, "", 0, "D:CTMOUSE", BATCH, "D:CTMOUSE"},
    {"SetLineStaysUnchanged", {"DOS/SETUP.EXE"}, kPath, "", 0, "SETUP /Q", BATCH, "SETUP /Q"},
    {"LongNameNotLookedUp", {"DRIVERS/LONGMOUSE.EXE"}, kPath, "", 0, "LONGMOUSEX", BATCH, "C:LONGMOUSEX"},
    {"WildcardNotLookedUp", {"DRIVERS/CTMOUSE.EXE"}, kPath, "", 0, "CT?OUSE", BATCH, "C:CT?OUSE"},
    {"TooLongForTheLineStays",
     {"DRIVERS/CTMOUSE.EXE"},
     kPath,
     "",
     0,
     kLongCommand.c_str(),
     BATCH,
     kLongCommandOnC.c_str()},
    // The PATH line: its forms, and which one is picked.
    {"PathEquals", {"DRIVERS/CTMOUSE.EXE"}, "PATH=C:\\DRIVERS\n", "", 0, "CTMOUSE", BATCH, "C:\\DRIVERS\\CTMOUSE"},
    {"SetPath",
     {"DRIVERS/CTMOUSE.EXE"},
     "@set path=c:\\dos;c:\\drivers\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE"},
    {"SetOtherVariablePicked",
     {"DRIVERS/CTMOUSE.EXE"},
     "SET TEMPPATH=C:\\DRIVERS\nPATH C:\\DRIVERS\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:CTMOUSE"},
    {"PercentEntrySkipped",
     {"DRIVERS/CTMOUSE.EXE"},
     "SET PATH=%PATH%;C:\\DRIVERS\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE"},
    {"PlainLineWinsOverEarlierPercentLine",
     {"OTHER/CTMOUSE.EXE"},
     "SET PATH=%PATH%;C:\\OTHER\nPATH C:\\DOS;C:\\DRIVERS\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:CTMOUSE"},
    {"OnlyTheFirstPlainLine",
     {"OTHER/CTMOUSE.EXE"},
     "PATH C:\\DOS\nPATH C:\\OTHER\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:CTMOUSE"},
    {"RemarkEchoAndLabelPassedOver",
     {"OTHER/CTMOUSE.EXE", "DRIVERS/CTMOUSE.EXE"},
     "REM PATH C:\\OTHER\nECHO PATH C:\\OTHER\n:PATH C:\\OTHER\nPATH C:\\DRIVERS\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE"},
    {"OtherDriveSkipped",
     {"DRIVERS/CTMOUSE.EXE"},
     "PATH D:\\DRIVERS;A:\\;C:\\DRIVERS\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE"},
    {"OnlyOtherDrive", {"DRIVERS/CTMOUSE.EXE"}, "PATH D:\\DRIVERS\n", "", 0, "CTMOUSE", BATCH, "C:CTMOUSE"},
    {"EntryWithoutDriveIsOnC",
     {"DRIVERS/CTMOUSE.EXE"},
     "PATH \\DRIVERS\\\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE"},
    {"RelativeEntryFromTheRoot",
     {"DRIVERS/CTMOUSE.EXE"},
     "PATH C:DRIVERS ; DOS\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE"},
    {"ClimbingEntrySkipped",
     {"DRIVERS/CTMOUSE.EXE"},
     "PATH C:\\DOS\\..\\DRIVERS\n",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:CTMOUSE"},
    {"EmptyPath", {"DRIVERS/CTMOUSE.EXE"}, "PATH;\n", "", 0, "CTMOUSE", BATCH, "C:CTMOUSE"},
    {"NoPathLine", {"DRIVERS/CTMOUSE.EXE"}, "PROMPT $P$G\n", "", 0, "CTMOUSE", BATCH, "C:CTMOUSE"},
    {"NoAutoexecFile", {"DRIVERS/CTMOUSE.EXE"}, "", "", 0, "CTMOUSE", BATCH, "C:CTMOUSE"},
    {"CutPathLineLosesItsLastEntry", {"DRIVERS/CTMOUSE.EXE"}, kLongPathLine, "", 0, "CTMOUSE", BATCH, "C:CTMOUSE"},
    {"LastLineWithoutLineFeedKeepsItsLastEntry",
     {"DRIVERS/CTMOUSE.EXE"},
     "PATH C:\\DOS;C:\\DRIVERS",
     "",
     0,
     "CTMOUSE",
     BATCH,
     "C:\\DRIVERS\\CTMOUSE"},
    // The AUTOEXEC file being scanned: AUTOEXEC.BAT first, AUTOEXEC.DOS in the second pass.
    {"FirstPassReadsAutoexecBat",
     {"A/CTMOUSE.EXE", "B/CTMOUSE.EXE"},
     "PATH C:\\A\n",
     "PATH C:\\B\n",
     0,
     "CTMOUSE",
     BATCH,
     "C:\\A\\CTMOUSE"},
    {"SecondPassReadsAutoexecDos",
     {"A/CTMOUSE.EXE", "B/CTMOUSE.EXE"},
     "PATH C:\\A\n",
     "PATH C:\\B\n",
     1,
     "CTMOUSE",
     BATCH,
     "C:\\B\\CTMOUSE"},
    {"SecondPassWithoutPathInAutoexecDos",
     {"A/CTMOUSE.EXE"},
     "PATH C:\\A\n",
     "PROMPT $P$G\n",
     1,
     "CTMOUSE",
     BATCH,
     "C:CTMOUSE"},
};

// GoogleTest makes a new fixture for each row, so each one starts with its own folder and no files
// from another row.
class PathLookup : public ::testing::TestWithParam<LookupCase> {
protected:
    // The drive is set before the test body writes its files, so it has to show files added to the
    // folder later.
    void SetUp() override { host::set_drive('C', host::make_folder_drive(dir_.path())); }
    // The drive setting outlasts the fixture, so it is reset here, before dir_ is destroyed.
    void TearDown() override { host::reset_drives(); }
    testutil::TempDir dir_;
};

using testutil::crlf;

TEST_P(PathLookup, BatchLinesFindTheirProgram) {
    const LookupCase& c = GetParam();
    for (const std::string& f : c.files) {
        // back() needs a non-empty name, so no row may list an empty one. "DOS/CTMOUSE.EXE/" makes
        // a folder with a program's name, which the lookup has to pass over to reach the file in
        // DRIVERS.
        if (f.back() == '/')
            std::filesystem::create_directories(dir_ / f);
        else
            testutil::write_file(dir_ / f, "MZ");
    }
    // An empty text leaves the file out altogether, which is how NoAutoexecFile differs from
    // NoPathLine, where a file exists without a PATH.
    if (!c.autoexec_bat.empty()) testutil::write_file(dir_ / "AUTOEXEC.BAT", crlf(c.autoexec_bat));
    // Written in the first pass too if the row gives it, so a lookup that read the wrong file
    // would find C:\\B in place of C:\\A.
    if (!c.autoexec_dos.empty()) testutil::write_file(dir_ / "AUTOEXEC.DOS", crlf(c.autoexec_dos));
    // The names the run gives the two passes' AUTOEXEC files.
    const char* autoexec = c.scancount ? "C:\\AUTOEXEC.dos" : "C:\\autoexec.bat";
    // Holds both the input and the result, so its size also limits how long a directory can be put
    // in front of the name.
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s\n", c.given);
    // The AUTOEXEC names differ in case from the files written above, so the rows that find a
    // program also rely on the drive ignoring case.
    strip_real_filename(line, c.mode, "C:", autoexec);
    // Compares the whole line, so the switches after the name and the closing line feed have to
    // survive the rewriting as well.
    EXPECT_EQ(std::string(line), std::string(c.after) + "\n");
}

// Names each test after its row, so one case can be run by a filter and adding a row leaves the
// other names alone.
INSTANTIATE_TEST_SUITE_P(Table, PathLookup, ::testing::ValuesIn(kLookups),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
