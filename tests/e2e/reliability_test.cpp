// What a run must never do: follow a link out of drive C:, or report a
// failed cleaning as a finished floppy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/run_util.h"

namespace {

using testutil::crlf;

TEST(Reliability, WorkingFileLinkedOutsideDriveCIsNeverWritten) {
    testutil::TempDir c, a, outside;
    testutil::write_file(c / "CONFIG.SYS", crlf({"FILES=30"}));
    testutil::write_file(c / "AUTOEXEC.BAT", crlf({"PATH C:\\DOS"}));
    testutil::write_file(outside / "PRECIOUS.TXT", "the user's own file\r\n");
    ASSERT_EQ(::symlink((outside / "PRECIOUS.TXT").c_str(), (c / "BOOTDISK.SYS").c_str()), 0);
    e2e::make_used_floppy(a / "floppy.img");
    // The name is taken: the run's file gets the next one, and the run goes
    // on to the floppy's question (where "n" keeps its working files).
    auto res = e2e::run({c.path(), a / "floppy.img", "y\nn\n", {}, {}, {}});
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.out.find("Do you wish to continue? (Y/N)"), std::string::npos) << res.out;
    EXPECT_EQ(testutil::read_file(outside / "PRECIOUS.TXT"), "the user's own file\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(c / "BOOTDISK.SYS"));
    EXPECT_EQ(testutil::read_file(c / "BOOTDSK0.SYS"), crlf({"FILES=40", "BUFFERS=40", "LASTDRIVE=Z"}));
}

TEST(Reliability, CleaningThatCannotWriteEndsAsAFailure) {
    testutil::TempDir c, a, bin;
    testutil::write_file(c / "CONFIG.SYS", crlf({"FILES=30"}));
    testutil::write_file(c / "AUTOEXEC.BAT", crlf({"PATH C:\\DOS"}));
    // An interpreter whose FORMAT leaves folders under every name the
    // cleaning may write its text to, so that it cannot write.
    testutil::write_file(bin / "shell",
                         "#!/bin/sh\ncd '" + c.path() +
                             "' && mkdir -p 'BOOTDISK.$$$' BOOTDSK0.\\$\\$\\$ BOOTDSK1.\\$\\$\\$ "
                             "BOOTDSK2.\\$\\$\\$ BOOTDSK3.\\$\\$\\$ BOOTDSK4.\\$\\$\\$ BOOTDSK5.\\$\\$\\$ "
                             "BOOTDSK6.\\$\\$\\$ BOOTDSK7.\\$\\$\\$ BOOTDSK8.\\$\\$\\$ BOOTDSK9.\\$\\$\\$\nexit 0\n");
    ::chmod((bin / "shell").c_str(), 0755);
    auto res = e2e::run({c.path(), a / "floppy.img", "y\n", {}, {"COMSPEC=" + bin / "shell"}, {}});
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.out.find("Couldn't clean up the boot files on drive C:!"), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find("Copying boot files"), std::string::npos);
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.BAT"));
}

}  // namespace
