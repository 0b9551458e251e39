// Drive options and --yes: the options override their variables, stand
// anywhere around the -D argument, end at "--", and a malformed one stops
// the run before anything is written. --yes answers every question without
// reading standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "e2e/run_util.h"

namespace {

using testutil::shell;

std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        files[e.path().string()] = e.is_regular_file() ? testutil::read_file(e.path()) : "<dir>";
    return files;
}

std::string floppy_file(const std::string& img, const std::string& name) {
    auto r = shell("mtype -i '" + img + "' ::" + name);
    return r.status == 0 ? r.out : "<none>";
}

// Two machines told apart by their AUTOEXEC.BAT, a partitioned disk image
// whose first partition holds the first machine, and two floppy paths.
struct CommandLine : ::testing::Test {
    testutil::TempDir dir;
    std::string good = dir / "good", other = dir / "other", disk = dir / "disk.img";
    std::string img1 = dir / "one.img", img2 = dir / "two.img";
    std::string missing = dir / "no-such-drive";
    void SetUp() override {
        for (const std::string& c : {good, other}) {
            std::filesystem::create_directories(c);
            testutil::write_file(c + "/CONFIG.SYS", testutil::crlf({"DEVICE=C:\\DOS\\HIMEM.SYS"}));
            testutil::write_file(c + "/AUTOEXEC.BAT",
                                 testutil::crlf({"PATH C:\\" + std::string(c == good ? "GOOD" : "OTHER")}));
        }
        // Partition 1: FAT12 with the good machine; partition 2: not FAT.
        auto r = shell("truncate -s 8M '" + disk +
                       "' && printf 'label: dos\\nstart=2048, size=4096, type=01, bootable\\n"
                       "start=6144, size=4096, type=83\\n' | sfdisk -q '" +
                       disk + "' && mkfs.fat -F 12 --offset 2048 '" + disk + "' 2048 >/dev/null 2>&1 && mcopy -i '" +
                       disk + "@@1048576' '" + good + "/CONFIG.SYS' '" + good + "/AUTOEXEC.BAT' ::");
        ASSERT_EQ(r.status, 0) << r.out;
    }
};

// Each form of each option, its precedence over its variable, and -D
// before and after the options: the floppy is made from the drives the
// command line names.
TEST_F(CommandLine, OptionsNameTheDrives) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string env_c, env_a;
        std::vector<std::string> env;  // more variables
        std::string floppy;            // the floppy made
        std::string path_line;         // on the floppy's AUTOEXEC.BAT
        std::string cd_line;           // "" when no -D
    };
    const std::string d = "-DC:\\GAMES\\KESTREL", cd = "CD \\GAMES\\KESTREL\r\n";
    const std::vector<Case> cases = {
        {"-c", {"-c", good}, other, img1, {}, img1, "PATH C:\\GOOD", ""},
        {"-c attached", {"-c" + good}, other, img1, {}, img1, "PATH C:\\GOOD", ""},
        {"--drive-c=", {"--drive-c=" + good}, other, img1, {}, img1, "PATH C:\\GOOD", ""},
        {"--drive-c", {"--drive-c", good}, missing, img1, {}, img1, "PATH C:\\GOOD", ""},
        {"-c, no variable", {"-c", other}, "", img1, {}, img1, "PATH C:\\OTHER", ""},
        {"-a", {"-a", img2}, good, img1, {}, img2, "PATH C:\\GOOD", ""},
        {"--drive-a=", {"--drive-a=" + img2}, good, img1, {}, img2, "PATH C:\\GOOD", ""},
        {"--drive-a", {"--drive-a", img2}, good, img1, {}, img2, "PATH C:\\GOOD", ""},
        {"-a attached", {"-a" + img2}, good, img1, {}, img2, "PATH C:\\GOOD", ""},
        {"both", {"-c", good, "-a", img2}, other, img1, {}, img2, "PATH C:\\GOOD", ""},
        {"-D after", {"-c", good, "-a", img2, d}, other, img1, {}, img2, "PATH C:\\GOOD", cd},
        {"-D before", {d, "-c", good, "-a", img2}, other, img1, {}, img2, "PATH C:\\GOOD", cd},
        {"-D between", {"-c", good, d, "--drive-a=" + img2}, other, img1, {}, img2, "PATH C:\\GOOD", cd},
        {"-D after --", {"-c", good, "--", d}, other, img1, {}, img1, "PATH C:\\GOOD", cd},
        {"-- keeps --help", {"-c", good, "--", "--help"}, other, img1, {}, img1, "PATH C:\\GOOD", ""},
        {"-- keeps -c", {"--", "-c", other}, good, img1, {}, img1, "PATH C:\\GOOD", ""},
        {"--partition over its variable",
         {"-c", disk, "--partition=1"},
         other,
         img1,
         {"QUILLBOOT_C_PARTITION=2"},
         img1,
         "PATH C:\\GOOD",
         ""},
        {"--partition N",
         {"--partition", "1", "-c", disk},
         other,
         img1,
         {"QUILLBOOT_C_PARTITION=2"},
         img1,
         "PATH C:\\GOOD",
         ""},
        {"--yes with the drives", {"-c", good, "-a", img2, "--yes", d}, "", "", {}, img2, "PATH C:\\GOOD", cd},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove(img1);
        std::filesystem::remove(img2);
        e2e::Run r;
        r.drive_c = k.env_c;
        r.drive_a = k.env_a;
        r.args = k.args;
        r.env = k.env;
        r.input = "y\n\nn\n";
        auto res = e2e::run(r);
        ASSERT_EQ(res.status, 0) << res.out.substr(res.out.size() > 600 ? res.out.size() - 600 : 0);
        std::string autoexec = floppy_file(k.floppy, "AUTOEXEC.BAT");
        EXPECT_NE(autoexec.find(k.path_line + "\r\n"), std::string::npos) << autoexec;
        EXPECT_EQ(autoexec.find(k.path_line == "PATH C:\\GOOD" ? "OTHER" : "GOOD"), std::string::npos) << autoexec;
        if (k.cd_line.empty())
            EXPECT_EQ(autoexec.find("CD "), std::string::npos) << autoexec;
        else
            EXPECT_NE(autoexec.find(k.cd_line), std::string::npos) << autoexec;
        EXPECT_FALSE(testutil::exists(k.floppy == img1 ? img2 : img1));
        EXPECT_FALSE(testutil::exists(missing));
    }
}

// A malformed option, or a drive named by one that cannot serve: one line
// on standard error naming the option, status 2, nothing printed and
// nothing written on either drive.
TEST_F(CommandLine, MalformedOptionsStopBeforeAnything) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string help = " (quillboot --help lists the options)\n";
    const std::vector<Case> cases = {
        {{"-c"}, "quillboot: option '--drive-c' needs a value" + help},
        {{"-DC:\\X", "--drive-c"}, "quillboot: option '--drive-c' needs a value" + help},
        {{"-a"}, "quillboot: option '--drive-a' needs a value" + help},
        {{"--partition"}, "quillboot: option '--partition' needs a value" + help},
        {{"--drive-c="}, "quillboot: option '--drive-c' has an empty value" + help},
        {{"-c", ""}, "quillboot: option '--drive-c' has an empty value" + help},
        {{"--drive-a", ""}, "quillboot: option '--drive-a' has an empty value" + help},
        {{"--partition="}, "quillboot: option '--partition' has an empty value" + help},
        {{"-c", good, "-c", other}, "quillboot: option '--drive-c' given twice" + help},
        {{"-c", good, "--drive-c=" + good}, "quillboot: option '--drive-c' given twice" + help},
        {{"-a", img1, "-a" + img2}, "quillboot: option '--drive-a' given twice" + help},
        {{"--partition=1", "--partition", "1"}, "quillboot: option '--partition' given twice" + help},
        {{"-y", "--yes"}, "quillboot: option '--yes' given twice" + help},
        {{"--yes=no"}, "quillboot: option '--yes' takes no value" + help},
        {{"--drive-b=x"}, "quillboot: unknown option '--drive-b=x'" + help},
        {{"-c", missing}, "quillboot: --drive-c=" + missing + ": no such folder or disk image\n"},
        {{"-c", disk, "--partition=2"}, ""},  // a partition without FAT: the image code's words
        {{"-c", disk, "--partition=x"},
         "quillboot: --partition=x: not a partition number (1-4 primary, 5 and up logical)\n"},
        {{"-c", good, "-a", good + "/FLOPPY.IMG"},
         "quillboot: --drive-a=" + good + "/FLOPPY.IMG: the floppy would be a file inside drive C: (--drive-c=" + good +
             ")\n"},
    };
    e2e::make_used_floppy(img1);
    std::string floppy_bytes = testutil::read_file(img1);
    std::string disk_bytes = testutil::read_file(disk);
    auto before = snapshot(good);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.front() + (k.args.size() > 1 ? " " + k.args[1] : ""));
        e2e::Run r;
        r.drive_c = good;
        r.drive_a = img1;
        r.args = k.args;
        r.input = "y\ny\n\nn\n";
        r.separate_err = true;
        auto res = e2e::run(r);
        EXPECT_EQ(res.status, 2);
        EXPECT_EQ(res.out, "");
        if (k.err.empty())
            EXPECT_TRUE(res.err.starts_with("quillboot: --partition=2: ")) << res.err;
        else
            EXPECT_EQ(res.err, k.err);
        EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << res.err;
        EXPECT_EQ(snapshot(good), before);
        EXPECT_EQ(testutil::read_file(img1), floppy_bytes);
        EXPECT_EQ(testutil::read_file(disk), disk_bytes);
        EXPECT_FALSE(testutil::exists(img2));
        EXPECT_FALSE(testutil::exists(missing));
    }
}

// --yes on a floppy that holds a file: its files are listed and the
// warning shown, then it is erased and made, with standard input at its
// end, closed, or holding "no" answers that are never read.
TEST_F(CommandLine, YesAnswersWithoutReadingInput) {
    enum Input { DevNull, Closed, Unread };
    for (Input input : {DevNull, Closed, Unread}) {
        SCOPED_TRACE(input);
        e2e::make_used_floppy(img1);
        e2e::Run r;
        r.drive_c = good;
        r.drive_a = img1;
        r.args = {"--yes"};
        int fd = -1;
        if (input == DevNull) fd = ::open("/dev/null", O_RDONLY);
        if (input == Unread) {
            testutil::write_file(dir / "answers", "n\nn\nn\nn\n");
            fd = ::open((dir / "answers").c_str(), O_RDONLY);
        }
        if (input == Closed) r.prefix = {"sh", "-c", "exec \"$0\" \"$@\" 0<&-"};
        r.stdin_fd = fd;
        auto res = e2e::run(r);
        EXPECT_EQ(res.status, 0) << res.out;
        if (fd >= 0) {
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);  // not a byte read
            ::close(fd);
        }
        for (const char* seen : {"Do you want to make a boot disk (Y/N)?  Y\n", "OLD.TXT\n", "WARNING!!!",
                                 "Do you wish to continue? (Y/N)Y\n", "Format another (Y/N)?N\r\n",
                                 "is ready to be used as a boot disk", "Press any key to exit..."})
            EXPECT_NE(res.out.find(seen), std::string::npos) << seen << "\n" << res.out;
        EXPECT_EQ(floppy_file(img1, "OLD.TXT"), "<none>");
        EXPECT_NE(floppy_file(img1, "AUTOEXEC.BAT").find("PATH C:\\GOOD"), std::string::npos);
        EXPECT_EQ(shell("fsck.fat -n '" + img1 + "'").status, 0);
    }
}

// A disk fault under --yes is answered Quit: the run ends with status 1
// instead of trying again for ever.
TEST_F(CommandLine, YesQuitsAtADiskFault) {
    e2e::Run r;
    r.drive_c = good;
    r.drive_a = dir / "no-such-folder/a.img";
    r.args = {"-y"};
    auto res = e2e::run(r);
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.out.find("Please check to see there is a disk in drive A."), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("[T]ry again  [Q]uit"), std::string::npos);
    EXPECT_EQ(res.out.find("Formatting Boot Disk"), std::string::npos);
    EXPECT_FALSE(testutil::exists(dir / "no-such-folder"));
}

}  // namespace
