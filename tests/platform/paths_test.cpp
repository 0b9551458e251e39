/*
 * Checks how DOS paths are split into drive, folder, name and extension and how such parts are
 * joined again, mostly from tables of literal inputs and results.
 */
#include <gtest/gtest.h>

#include "platform/dos.h"

namespace {

struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
};

TEST(Fnsplit, Parts) {
    // The last slash of either kind ends the folder part, so in the "/Y" row the Y becomes the
    // name. A last part of "." or ".." stays with the folder. Names are cut to 8 characters,
    // extensions to the dot and 3.
    const SplitCase cases[] = {
        {"C:\\DOS\\MOUSE.COM", "C:", "\\DOS\\", "MOUSE", ".COM"},
        {"   C:\\DOS\\MOUSE.COM", "C:", "\\DOS\\", "MOUSE", ".COM"},
        {"MOUSE", "", "", "MOUSE", ""},
        {"C:MOUSE.SYS", "C:", "", "MOUSE", ".SYS"},
        {"C:\\MOUSE\\MOUSE.SYS /Y\n", "C:", "\\MOUSE\\MOUSE.SYS /", "Y\n", ""},
        {"\\A.B\\C", "", "\\A.B\\", "C", ""},
        {"\\CDROM\\..", "", "\\CDROM\\..", "", ""},
        {"\\CDROM\\.", "", "\\CDROM\\.", "", ""},
        {"X:Y:Z", "X:", "", "Y:Z", ""},
        {"A.TOOLONGEXT", "", "", "A", ".TOO"},
        {"ABCDEFGHIJ.TXT", "", "", "ABCDEFGH", ".TXT"},
        {"C:\\WINDOWS\\COMMAND\\MSCDEX.EXE", "C:", "\\WINDOWS\\COMMAND\\", "MSCDEX", ".EXE"},
        {"/UNIX/STYLE.TXT", "", "/UNIX/", "STYLE", ".TXT"},
        {"", "", "", "", ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.path);
        char drive[dos::MAXDRIVE], dir[dos::MAXDIR], name[dos::MAXFILE], ext[dos::MAXEXT];
        dos::fnsplit(tc.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, tc.drive);
        EXPECT_STREQ(dir, tc.dir);
        EXPECT_STREQ(name, tc.name);
        EXPECT_STREQ(ext, tc.ext);
    }
}

TEST(Fnsplit, NullBuffersAreSkippedAndLongPartsCut) {
    char dir[dos::MAXDIR];
    // The folder part is 72 characters, two backslashes around 70 letters, and comes back cut to
    // 65.
    std::string long_dir = "\\" + std::string(70, 'D') + "\\F.X";
    dos::fnsplit(long_dir.c_str(), nullptr, dir, nullptr, nullptr);
    EXPECT_EQ(std::string(dir).size(), 65u);
}

TEST(Fnmerge, Joins) {
    // A missing colon, dot or closing backslash is put in: "C", "DOS/", "MOUSE", "COM" give
    // "C:DOS/MOUSE.COM". Null and empty parts add nothing.
    struct Case {
        const char *drive, *dir, *name, *ext, *path;
    } cases[] = {
        {nullptr, "\\DOS", nullptr, nullptr, "\\DOS\\"},
        {"", "\\CDROM\\", "", "", "\\CDROM\\"},
        {"C:", "\\DOS\\", "MOUSE", ".COM", "C:\\DOS\\MOUSE.COM"},
        {"C", "DOS/", "MOUSE", "COM", "C:DOS/MOUSE.COM"},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const auto& tc : cases) {
        char path[dos::MAXPATH];
        dos::fnmerge(path, tc.drive, tc.dir, tc.name, tc.ext);
        EXPECT_STREQ(path, tc.path);
    }
}

}  // namespace
