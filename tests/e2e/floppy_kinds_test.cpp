// Floppies of every kind DOS or Linux reads are listed before the erase
// question; a floppy-sized disk that holds data but cannot be read gets the
// question too; only a blank disk goes straight to FORMAT.
#include <gtest/gtest.h>

#include "e2e/run_util.h"

namespace {

using testutil::crlf;

int sh_status(const std::string& cmd) { return testutil::shell(cmd).status; }

// The leading line feed makes a blank line between the last listed name, or the unreadable
// message, and the stars. Line feeds and CR LF pairs are mixed just as the program prints them,
// since the tests match byte for byte.
const std::string warning = "\n*********************** WARNING!!! ***********************\r\n";
const std::string unreadable = "The contents of the disk in drive A: could not be read.\n";

// The machine has a CONFIG.SYS and an AUTOEXEC.BAT, so a run gets past the scan of drive C: and
// reaches the floppy.
struct FloppyKinds : ::testing::Test, e2e::Drives {
    void SetUp() override { machine({"DEVICE=C:\\DOS\\HIMEM.SYS", "FILES=30"}, {"@ECHO OFF", "PATH C:\\DOS"}); }
};

TEST_F(FloppyKinds, ReadableFloppiesAreListedAndNoLeavesThemUntouched) {
    struct Case {
        const char* what;
        const char* mkfs;
        unsigned kib;
    } cases[] = {
        {"1024-byte sectors", "-S 1024", 1440}, {"64K clusters", "-s 128", 1440},
        {"100 root entries", "-r 100", 1440},   {"FAT16 on 2.88M", "-F 16 -s 1", 2880},
        {"4096-byte sectors", "-S 4096", 1440},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // mkfs.fat runs without -C here, so truncate has to make the file first, and rm drops the
        // image of the case before. With 512-byte sectors, -s 128 gives 128 * 512 = 65536 bytes,
        // the 64K cluster.
        ASSERT_EQ(sh_status("rm -f " + img + " && truncate -s " + std::to_string(k.kib) + "K " + img + " && mkfs.fat " +
                            k.mkfs + " " + img + " >/dev/null"),
                  0);
        testutil::write_file(a / "f.txt", "data\r\n");
        ASSERT_EQ(sh_status("mcopy -i " + img + " " + (a / "f.txt") + " ::README.TXT && mmd -i " + img + " ::SAVES"),
                  0);
        std::string before = testutil::read_file(img);
        r.input = "y\nn\n";
        auto res = e2e::run(r);
        EXPECT_EQ(res.status, 1);
        // One search covers the listing and the warning, so both names must stand in this order
        // with nothing between them and the question.
        EXPECT_NE(res.out.find("\nREADME.TXT\nSAVES\n" + warning), std::string::npos) << res.out;
        EXPECT_EQ(res.out.find(unreadable), std::string::npos);
        EXPECT_TRUE(testutil::read_file(img) == before);
    }
}

TEST_F(FloppyKinds, UnreadableDataGetsTheQuestionBlankGoesToFormat) {
    struct Case {
        const char* what;
        // Must be 512 bytes, or the image misses the floppy size. The nonsense sector passes the
        // length 13 because its text holds a zero byte, and 13 + 499 = 512.
        std::string sector0;  // the rest of the 1.44 MB image as sector 0's last byte
        bool asked;
    } cases[] = {
        {"random bytes", testutil::pattern(512, 9), true},
        {"a boot sector with nonsense parameters",
         std::string("\xEB\x3C\x90QBOOT1.0\x00\x03", 13) + std::string(499, 'x'), true},
        {"zeros", std::string(512, '\0'), false},
        {"F6h as a new floppy holds", std::string(512, '\xF6'), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Zeros and F6h thus fill all 1474560 bytes evenly, which is what makes those two images
        // blank.
        std::string image = k.sector0 + std::string(1474560 - 512, k.sector0.back());
        testutil::write_file(img, image);
        // The n answers the erase question. A blank disk gets no such question, so the line falls
        // to a later prompt, and that branch checks no exit status.
        r.input = "y\nn\n";
        auto res = e2e::run(r);
        if (k.asked) {
            EXPECT_EQ(res.status, 1);
            EXPECT_NE(res.out.find("\n" + unreadable + warning), std::string::npos) << res.out;
            EXPECT_TRUE(testutil::read_file(img) == image);
        } else {
            EXPECT_EQ(res.out.find(warning), std::string::npos) << res.out;
            EXPECT_NE(res.out.find("Format complete."), std::string::npos) << res.out;
            EXPECT_EQ(sh_status("fsck.fat -n " + img), 0);
        }
    }
}

}  // namespace
