// Careless and hostile set-ups: a floppy that was never written called
// ready, files on C: that are no files, a floppy that is a file of C:,
// names and arguments holding control bytes, a second run at once, and a
// host set-up that is wrong. Each run's standard output and standard error
// are kept apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "e2e/run_util.h"

namespace {

using testutil::crlf;

// Every run here keeps standard output and standard error apart.
e2e::Result launch(e2e::Run r) {
    // The run comes in by value, so the switch doesn't reach the caller's copy, and the same
    // fixture object can be changed and launched again.
    r.separate_err = true;
    return e2e::run(r);
}

std::string sh(const std::string& cmd) { return testutil::shell(cmd).out; }
int sh_status(const std::string& cmd) { return testutil::shell(cmd).status; }

// The loop variable is unsigned so that bytes from 80h up aren't taken for negative numbers below
// 32. A tab (9), an escape (27) and DEL (127) count, while CR and LF don't, since normal output
// has them.
bool has_control_byte(const std::string& s) {
    for (unsigned char ch : s)
        if ((ch < 32 && ch != '\r' && ch != '\n') || ch == 127) return true;
    return false;
}

struct Hostile : ::testing::Test, e2e::Drives {
    void SetUp() override {
        // The pair on C: is a normal one, so a test that changes nothing on C: gets as far as the
        // floppy.
        machine({"FILES=30", "DEVICE=C:\\DOS\\HIMEM.SYS"}, {"PATH C:\\DOS", "C:\\MOUSE\\MOUSE.COM"});
    }
    // A floppy that already holds a CONFIG.SYS and an AUTOEXEC.BAT.
    void stale_floppy() {
        // Old files with the right names matter here: a run that merely asked whether CONFIG.SYS
        // and AUTOEXEC.BAT are on the floppy would take these for its own and report success.
        ASSERT_EQ(testutil::shell("mkfs.fat -C " + img + " 1440").status, 0);
        testutil::write_file(a / "old.txt", "OLD\r\n");
        for (const char* f : {"CONFIG.SYS", "AUTOEXEC.BAT"})
            ASSERT_EQ(testutil::shell("mcopy -i " + img + " " + (a / "old.txt") + " ::" + f).status, 0);
    }
    // Nothing of a run is left on either drive.
    void expect_nothing_written(const std::string& floppy_before) {
        // The caller reads the image before the run and passes its bytes in. The check covers the
        // usual names of the working files, not the names taken when those are in use.
        EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
        EXPECT_FALSE(testutil::exists(c / "BOOTDISK.BAT"));
        EXPECT_EQ(testutil::read_file(img), floppy_before);
    }
};

// ---- a floppy that was never written is no boot disk -------------------------

TEST_F(Hostile, InterpreterThatRunsNothingEndsInTheFailureScreen) {
    stale_floppy();
    // This program starts and ends at once with status 1, so neither FORMAT nor a copy takes place
    // and the old files stay on the floppy.
    r.env = {"COMSPEC=/bin/false"};
    // Answers for a whole run on a used floppy, so that the failure can't come from input running
    // out.
    r.input = "y\ny\n \n\nn\n ";
    auto res = launch(r);
    EXPECT_EQ(res.status, 1) << res.out;
    EXPECT_NE(res.out.find("was unable to properly make a boot disk!"), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find("is ready to be used as a boot disk"), std::string::npos);
}

TEST_F(Hostile, WriteProtectedFloppyEndsInTheFailureScreen) {
    stale_floppy();
    ::chmod(img.c_str(), 0444);
    ::chmod(c.path().c_str(), 0777);
    ::chmod(a.path().c_str(), 0777);
    // The other user must be able to read these two files and, through the folder modes set above,
    // write to both folders. The image is then the one thing that refuses to be written.
    for (const char* f : {"CONFIG.SYS", "AUTOEXEC.BAT"}) ::chmod((c / f).c_str(), 0644);
    std::string before = testutil::read_file(img);
    // Root would write to the image in spite of its mode 0444, so the run gets another user id.
    r.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    r.input = "y\ny\n \n\nn\n ";
    auto res = launch(r);
    EXPECT_EQ(res.status, 1) << res.out;
    EXPECT_NE(res.out.find("was unable to properly make a boot disk!"), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find("is ready to be used as a boot disk"), std::string::npos);
    // The bytes must be the same too: a refused write may not leave a half-changed floppy.
    EXPECT_EQ(testutil::read_file(img), before);
}

// ---- only regular files are files on drive C: ----------------------------------

struct OddFile {
    const char* name;
    const char* file;  // on C:
    enum Kind { Fifo, ZeroLink, Socket } kind;
    int status;
    const char* text;  // shown by the run
};
// GoogleTest finds this by the argument's type. Without it, a failing case would be shown as the
// raw bytes of the struct.
void PrintTo(const OddFile& c, std::ostream* os) { *os << c.name; }

const char* const no_files = "No configuration files were found.";
// An odd file in place of one of the pair means no pair was found. In place of a working file it
// is left alone and another name is used, so the run gets to the erase question.
const OddFile odd_files[] = {
    {"config_fifo", "CONFIG.SYS", OddFile::Fifo, 1, no_files},
    {"autoexec_fifo", "AUTOEXEC.BAT", OddFile::Fifo, 1, no_files},
    {"config_dev_zero", "CONFIG.SYS", OddFile::ZeroLink, 1, no_files},
    {"config_socket", "CONFIG.SYS", OddFile::Socket, 1, no_files},
    // Not ours: the working file takes the next free name, and the run goes
    // on to the floppy's question.
    {"working_file_fifo", "BOOTDISK.SYS", OddFile::Fifo, 1, "Do you wish to continue? (Y/N)"},
    {"working_file_dev_zero", "BOOTDISK.BAT", OddFile::ZeroLink, 1, "Do you wish to continue? (Y/N)"},
};

// Hostile is already a GoogleTest fixture, so this adds just the parameter. TestWithParam would
// bring in a second Test base.
class OddFiles : public Hostile, public ::testing::WithParamInterface<OddFile> {};

TEST_P(OddFiles, AreFilesThatCannotBeOpened) {
    const OddFile& p = GetParam();
    std::string path = c / p.file;
    ::unlink(path.c_str());
    int sock = -1;
    switch (p.kind) {
    // Opening a FIFO for reading normally waits until somebody writes, so a plain open would hang
    // the run.
    case OddFile::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    // /dev/zero never ends, so a program that reads to the end of the file would go on for ever.
    case OddFile::ZeroLink: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); break;
    case OddFile::Socket: {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path has a fixed size, so a long temporary path would overrun it in the strcpy
        // below. Strictly less leaves room for the final zero byte.
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::strcpy(addr.sun_path, path.c_str());
        // bind is what creates the socket file at that path. The descriptor stays open until the
        // run is over.
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        break;
    }
    }
    // A hang or a run that eats memory fails here instead of lasting.
    r.prefix = {"timeout", "-s", "KILL", "30"};
#ifndef __SANITIZE_ADDRESS__
    // Limits the address space to about 1 GB, so endless reading fails soon. AddressSanitizer
    // reserves far more than that for itself and couldn't start under the limit. The prefixes
    // chain: timeout starts prlimit, which starts the program.
    r.prefix.insert(r.prefix.end(), {"prlimit", "--as=1000000000"});
#endif
    // The two working-file cases end at the erase question, which a blank floppy wouldn't bring
    // up.
    e2e::make_used_floppy(img);
    r.input = "y\nn\n";
    struct stat before {};
    // lstat looks at the link itself. stat would follow it and report on /dev/zero, so a replaced
    // link could go unnoticed.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    auto res = launch(r);
    if (sock >= 0) ::close(sock);
    EXPECT_EQ(res.status, p.status) << res.out << res.err;
    EXPECT_NE(res.out.find(p.text), std::string::npos) << res.out;
    // The odd file is still there, as it was.
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // The same inode number and mode mean that the file was neither deleted and made again nor
    // changed in kind.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(Hostile, OddFiles, ::testing::ValuesIn(odd_files),
                         [](const auto& info) { return std::string(info.param.name); });

// Octal 032 is 26, Ctrl-Z, which ends a text file in DOS. About one random byte in 256 is dropped,
// so 9000000 bytes leave some 8.96 million, enough for the 8388608 that are kept.
TEST_F(Hostile, LargeConfigSysIsReadThroughABoundedBuffer) {
    e2e::make_used_floppy(img);  // both runs end at the floppy's question
    r.input = "y\nn\n";
    // A run with the small CONFIG.SYS comes first as the measure for both the exit status and the
    // peak memory.
    auto small = launch(r);
    // 8 MB of bytes without a Ctrl-Z, so text mode reads all of them.
    // Made outside this process: a spawned child's peak memory starts out
    // as its parent's.
    ASSERT_EQ(testutil::shell("head -c 9000000 /dev/urandom | tr -d '\\032' | head -c 8388608 > " + (c / "CONFIG.SYS"))
                  .status,
              0);
    // The margin allowed below is 2 << 10 = 2048 KB, while the file is 8192 KB, so a run that held
    // the file whole would go past it.
    auto res = launch(r);
    EXPECT_NE(res.out.find("Scanning CONFIG.SYS"), std::string::npos) << res.out << res.err;
    EXPECT_EQ(res.status, small.status) << res.out << res.err;
#ifndef __SANITIZE_ADDRESS__
    // The file is never held whole: the run takes no more memory for it.
    EXPECT_LT(res.max_rss_kb, small.max_rss_kb + (2 << 10));
#endif
}

// A disk image's C: streams its files as a folder's does: a 50 MB
// CONFIG.SYS takes no more memory than a small one. The image's files keep
// their bytes.
TEST_F(Hostile, LargeConfigSysOnAnImageIsReadThroughABoundedBuffer) {
    e2e::make_used_floppy(img);  // both runs end at the floppy's question
    r.input = "y\nn\n";
    std::string pc = a / "pc.img";
    // -o overwrites without asking, which is needed when the big CONFIG.SYS replaces the small
    // one. The variable turns off the mtools check of the disk's layout.
    std::string vol = "MTOOLS_SKIP_CHECK=1 mcopy -o -i " + pc + " ";
    // 65536 blocks of 1 KB make a 64 MB volume, large enough for the 50 MB file that follows.
    ASSERT_EQ(sh_status("mkfs.fat -F 16 -C " + pc + " 65536 >/dev/null && " + vol + (c / "CONFIG.SYS") + " " +
                        (c / "AUTOEXEC.BAT") + " ::"),
              0);
    r.drive_c = pc;
    auto small = launch(r);
    // Made outside this process: a spawned child's peak memory starts out
    // as its parent's.
    std::string big = a / "big.sys";
    // 53000000 bytes less about one in 256 leave some 52.79 million, still more than the 52428800
    // kept. This file takes the place of the small CONFIG.SYS in the image.
    ASSERT_EQ(sh_status("head -c 53000000 /dev/urandom | tr -d '\\032' | head -c 52428800 > " + big + " && " + vol +
                        big + " ::CONFIG.SYS"),
              0);
    // Read from standard input, sha256sum prints "-" for the name, so this line can be compared
    // with the one made from a pipe below.
    std::string sum = sh("sha256sum < " + big);
    auto res = launch(r);
    EXPECT_NE(res.out.find("Scanning CONFIG.SYS"), std::string::npos) << res.out << res.err;
    EXPECT_EQ(res.status, small.status) << res.out << res.err;
#ifndef __SANITIZE_ADDRESS__
    // 4 << 10 is 4096 KB against a file of 51200 KB, so even a small part of the file held in
    // memory would show.
    EXPECT_LT(res.max_rss_kb, small.max_rss_kb + (4 << 10));
#endif
    // The run reads C: in the image and must leave it as it was: same bytes in the file, and a
    // file system that still passes its check.
    EXPECT_EQ(sh("MTOOLS_SKIP_CHECK=1 mtype -i " + pc + " ::CONFIG.SYS | sha256sum"), sum);
    EXPECT_EQ(sh_status("fsck.fat -n " + pc + " >/dev/null"), 0);
}

// ---- the floppy may never be drive C: or a file of it --------------------------

struct FloppyOnC {
    const char* name;
    // Each kind is another way for drive A: to reach C:. Comparing the two path strings would miss
    // several of them, such as the links and the dot-dot path.
    enum Kind {
        ConfigSys,
        NewFileInC,
        HardLink,
        LinkToFileOfC,
        LinkOnCToFloppy,
        DriveCItself,
        DotDot,
        NewFileThroughLinkedFolder
    } kind;
};
void PrintTo(const FloppyOnC& c, std::ostream* os) { *os << c.name; }

const FloppyOnC floppies_on_c[] = {
    {"config_sys", FloppyOnC::ConfigSys},
    {"new_image_inside", FloppyOnC::NewFileInC},
    {"hard_link_outside", FloppyOnC::HardLink},
    {"link_to_a_file_of_c", FloppyOnC::LinkToFileOfC},
    {"file_linked_from_c", FloppyOnC::LinkOnCToFloppy},
    {"drive_c_itself", FloppyOnC::DriveCItself},
    {"dot_dot_into_c", FloppyOnC::DotDot},
    {"new_file_through_a_link_to_c", FloppyOnC::NewFileThroughLinkedFolder},
};

class FloppiesOnC : public Hostile, public ::testing::WithParamInterface<FloppyOnC> {};

TEST_P(FloppiesOnC, AreRefusedBeforeTheTitleScreen) {
    testutil::write_file(c / "GAME.DAT", "");  // an empty file: it would pass for a blank floppy
    std::string config_before = testutil::read_file(c / "CONFIG.SYS");
    switch (GetParam().kind) {
    // Here the floppy is the machine's own CONFIG.SYS, so FORMAT would destroy it.
    case FloppyOnC::ConfigSys: r.drive_a = c / "CONFIG.SYS"; break;
    // This file doesn't exist yet, so the program has to judge by the folder it would be made in.
    case FloppyOnC::NewFileInC: r.drive_a = c / "NEW.IMG"; break;
    // A hard link is a second name for the same file, and its path shows no tie to C:. Just the
    // file's identity gives it away.
    case FloppyOnC::HardLink: ASSERT_EQ(::link((c / "GAME.DAT").c_str(), (a / "floppy.img").c_str()), 0); break;
    case FloppyOnC::LinkToFileOfC: ASSERT_EQ(::symlink((c / "GAME.DAT").c_str(), img.c_str()), 0); break;
    // The link runs the other way here: the image lies outside C:, but a name on C: leads to it,
    // so formatting the floppy would change what C: shows.
    case FloppyOnC::LinkOnCToFloppy:
        testutil::write_file(img, "");
        ASSERT_EQ(::symlink(img.c_str(), (c / "SAVE.DAT").c_str()), 0);
        break;
    case FloppyOnC::DriveCItself: r.drive_a = c.path(); break;
    // Goes up from A:'s folder and down into C:'s, so both must lie in the same parent folder.
    // With /tmp/a and /tmp/c this gives /tmp/a/../c/X.IMG, where rfind supplies the last part of
    // C:'s path.
    case FloppyOnC::DotDot: r.drive_a = a.path() + "/../" + c.path().substr(c.path().rfind('/') + 1) + "/X.IMG"; break;
    case FloppyOnC::NewFileThroughLinkedFolder:
        // The folder is the link and the file is still missing, so the path has to be resolved
        // before its folder is compared.
        ASSERT_EQ(::symlink(c.path().c_str(), (a / "into").c_str()), 0);
        r.drive_a = a / "into/X.IMG";
        break;
    }
    // These answers would carry a run through FORMAT, so one that isn't refused would do its
    // damage and be caught by the checks below.
    r.input = "y\ny\n \n\nn\n ";
    auto res = launch(r);
    EXPECT_EQ(res.status, 2) << res.out << res.err;
    // Status 2 and an empty standard output tell a refused set-up from a run that started and
    // failed, which ends with 1.
    EXPECT_EQ(res.out, "");
    EXPECT_TRUE(res.err.starts_with("quillboot: QUILLBOOT_DRIVE_A=" + r.drive_a + ": ")) << res.err;
    EXPECT_NE(res.err.find("drive C:"), std::string::npos) << res.err;
    // The first line feed is the last byte, so the message is exactly one line.
    EXPECT_EQ(res.err.find('\n'), res.err.size() - 1) << res.err;
    EXPECT_EQ(testutil::read_file(c / "CONFIG.SYS"), config_before);
    EXPECT_EQ(testutil::read_file(c / "GAME.DAT"), "");
    // A refusal must not leave behind the empty image that it was about to use.
    EXPECT_FALSE(testutil::exists(c / "NEW.IMG"));
    EXPECT_FALSE(testutil::exists(c / "X.IMG"));
    EXPECT_FALSE(testutil::exists(c / "BOOTDISK.SYS"));
}

INSTANTIATE_TEST_SUITE_P(Hostile, FloppiesOnC, ::testing::ValuesIn(floppies_on_c),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- control bytes from a disk or the command line ------------------------------

struct ControlName {
    const char* name;
    // Eight bytes of name and three of extension, padded with spaces and without the dot. It must
    // be exactly 11 bytes long to fit over the name it replaces.
    std::string entry;  // the 11 bytes of the 8.3 name field
    std::string shown;  // as listed
};
void PrintTo(const ControlName& c, std::ostream* os) { *os << c.name; }

// In the second entry ESC, "[2J" and four spaces make 8 bytes, and TXT makes 11. The padding goes,
// the dot is added and ESC becomes a question mark: "?[2J.TXT". The third entry breaks its literal
// before the B, because B is a hex digit and would be read as part of \x07.
const ControlName control_names[] = {
    {"terminal_title", std::string("\x1b]0;PWN\x07") + "TXT", "?]0;PWN?.TXT"},
    {"clear_screen", std::string("\x1b[2J    ") + "TXT", "?[2J.TXT"},
    {"delete_and_bell",
     std::string("A\x7f\x07"
                 "B    ") +
         "X\x01Y",
     "A??B.X?Y"},
    {"line_breaks", std::string("A\rB\nC   ") + "TXT", "A?B?C.TXT"},
};

class ControlNames : public Hostile, public ::testing::WithParamInterface<ControlName> {};

TEST_P(ControlNames, AreListedWithStandIns) {
    ASSERT_EQ(testutil::shell("mkfs.fat -C " + img + " 1440").status, 0);
    testutil::write_file(a / "f.txt", "data\r\n");
    // A plain name is copied first and patched afterwards, which puts bytes into the directory
    // that an ordinary copy wouldn't be given.
    ASSERT_EQ(testutil::shell("mcopy -i " + img + " " + (a / "f.txt") + " ::QQQQQQQQ.QQQ").status, 0);
    std::string data = testutil::read_file(img);
    // On the disk the name stands without its dot, so the eight and the three letters make one row
    // of 11.
    std::size_t at = data.find("QQQQQQQQQQQ");
    ASSERT_NE(at, std::string::npos);
    // The same length goes in as comes out, so nothing after the name moves and the file system
    // stays readable.
    data.replace(at, 11, GetParam().entry);
    testutil::write_file(img, data);
    r.input = "y\nn\n";
    auto res = launch(r);
    EXPECT_EQ(res.status, 1) << res.out;
    // The line feeds on both sides make the name fill its whole line, so a line break inside it
    // would fail here.
    EXPECT_NE(res.out.find("\n" + GetParam().shown + "\n"), std::string::npos) << res.out;
    EXPECT_FALSE(has_control_byte(res.out)) << res.out;
}

INSTANTIATE_TEST_SUITE_P(Hostile, ControlNames, ::testing::ValuesIn(control_names),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hostile, ProgramPathIsShownWithStandIns) {
    stale_floppy();
    r.env = {"COMSPEC=/bin/false"};
    // bash takes the argument after the script as $0 and the rest as "$@". The program is thus
    // started with that text as its own name, which it then shows in its messages.
    r.prefix = {"bash", "-c", "exec -a \"$0\" \"$@\"", "/tmp/qb\x1b]0;PWN\x07"};
    r.input = "y\ny\n \n\nn\n ";
    auto res = launch(r);
    EXPECT_EQ(res.status, 1) << res.out;
    // Escape and bell are each shown as one question mark, and the rest of the path stays
    // readable.
    EXPECT_NE(res.out.find("/tmp/qb?]0;PWN? was unable to properly make a boot disk!"), std::string::npos) << res.out;
    EXPECT_FALSE(has_control_byte(res.out)) << res.out;
}

struct ControlArg {
    const char* name;
    std::string arg;
};
void PrintTo(const ControlArg& c, std::ostream* os) { *os << c.name; }

// The directory goes into the floppy's AUTOEXEC.BAT as a CD line. A line feed in it would begin a
// further command there, such as the DELTREE in the first case, and a Ctrl-Z would end the file
// early for DOS.
const ControlArg control_args[] = {
    {"line_feed", "-DC:\\GAMES\nDELTREE /Y C:\\"},
    {"carriage_return", "-dC:\\GAMES\rECHO"},
    {"ctrl_z", std::string("-DC:\\GAMES\x1a")},
    {"escape", "-DC:\\\x1b[2J"},
    {"tab", "-DC:\\GA\tMES"},
};

class ControlArgs : public Hostile, public ::testing::WithParamInterface<ControlArg> {};

TEST_P(ControlArgs, AreRefusedBeforeAnythingIsWritten) {
    e2e::make_used_floppy(img);
    std::string before = testutil::read_file(img);
    r.args = {GetParam().arg};
    r.input = "y\ny\n \n\nn\n ";
    auto res = launch(r);
    EXPECT_EQ(res.status, 2) << res.out;
    EXPECT_EQ(res.out, "");
    EXPECT_TRUE(res.err.starts_with("quillboot: ")) << res.err;
    EXPECT_EQ(res.err.find('\n'), res.err.size() - 1) << res.err;
    // The message has to hold up as well: it may not repeat the bytes that it complains about.
    EXPECT_FALSE(has_control_byte(res.err));
    expect_nothing_written(before);
}

INSTANTIATE_TEST_SUITE_P(Hostile, ControlArgs, ::testing::ValuesIn(control_args),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- one run at a time on a drive ------------------------------------------------

TEST_F(Hostile, SecondRunAtOnceStopsBeforeWritingAnything) {
    e2e::make_used_floppy(img);
    std::string before = testutil::read_file(img);
    // The first run waits at its first question on a pipe held open here.
    int pipe_fds[2];
    // The first run's input is this pipe, so it stays at its question, holding the drives, until
    // the test writes more.
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // A copy, so that the second launch still uses the fixture's own r with plain input.
    e2e::Run waiting = r;
    waiting.separate_err = true;
    waiting.stdin_fd = pipe_fds[0];
    pid_t first = e2e::start(waiting, a / "first");
    ASSERT_GT(first, 0);
    ::close(pipe_fds[0]);
    // Asks up to 200 times with 50000 microseconds between, 10 seconds in all. Seeing the question
    // proves that the first run is past its start; launching the second one earlier would make the
    // result a matter of luck.
    for (int i = 0; i < 200 && testutil::read_file(a / "first/out").find("(Y/N)?") == std::string::npos; ++i)
        ::usleep(50000);
    ASSERT_NE(testutil::read_file(a / "first/out").find("(Y/N)?"), std::string::npos);

    r.input = "y\ny\n \n\nn\n ";
    auto second = launch(r);
    EXPECT_EQ(second.status, 2) << second.out;
    EXPECT_EQ(second.out, "");
    // C: is the drive named, although both runs share the floppy as well.
    EXPECT_TRUE(second.err.starts_with("quillboot: QUILLBOOT_DRIVE_C=" + c.path() + ": in use")) << second.err;
    // This also holds for the first run, which at its first question has written nothing yet.
    expect_nothing_written(before);

    // The first run goes on to a finished floppy.
    std::string rest = "y\ny\n \n\nn\n ";
    // The first run must not be disturbed by the second, so it now gets the answers for a whole
    // run. Closing the pipe afterwards gives it end of input.
    ASSERT_EQ(::write(pipe_fds[1], rest.data(), rest.size()), ssize_t(rest.size()));
    ::close(pipe_fds[1]);
    int st = 0;
    ::waitpid(first, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << testutil::read_file(a / "first/out");
    // The PATH line comes from this machine's AUTOEXEC.BAT, so finding it shows that the floppy
    // was really written.
    EXPECT_NE(sh("MTOOLS_SKIP_CHECK=1 mtype -i " + img + " ::AUTOEXEC.BAT").find("PATH C:\\DOS"), std::string::npos);
}

struct HeldDrive {
    const char* name;
    bool floppy;       // else drive C:
    bool record_lock;  // an open-file-description lock, else flock
};
void PrintTo(const HeldDrive& c, std::ostream* os) { *os << c.name; }

// Linux keeps flock locks and record locks apart on local files, so neither sees the other. A
// floppy in use can be held by either kind, and the program has to try both.
const HeldDrive held_drives[] = {
    {"folder_by_flock", false, false},
    {"floppy_by_flock", true, false},
    {"floppy_by_record_lock", true, true},
};

class HeldDrives : public Hostile, public ::testing::WithParamInterface<HeldDrive> {};

TEST_P(HeldDrives, StopTheRunBeforeAnythingIsWritten) {
    e2e::make_used_floppy(img);
    std::string before = testutil::read_file(img);
    const HeldDrive& p = GetParam();
    // A folder can't be opened for writing, so C: is opened for reading. The floppy needs O_RDWR,
    // because a write lock is refused on a descriptor that can't write.
    int fd = ::open(p.floppy ? img.c_str() : c.path().c_str(), p.floppy ? O_RDWR : O_RDONLY);
    ASSERT_GE(fd, 0);
    if (p.record_lock) {
        // The zeros matter: a start and a length of 0 cover the whole file, and l_pid must be 0
        // for this kind of lock.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        // The lock belongs to this open file and not to the process, and is held until the
        // descriptor is closed after the run. SETLK fails at once instead of waiting.
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    } else {
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    }
    r.input = "y\ny\n \n\nn\n ";
    auto res = launch(r);
    ::close(fd);
    EXPECT_EQ(res.status, 2) << res.out;
    EXPECT_EQ(res.out, "");
    // The message has to name the variable of the drive that is held, so that the user knows which
    // one to change or free.
    std::string variable = p.floppy ? "QUILLBOOT_DRIVE_A=" + img : "QUILLBOOT_DRIVE_C=" + c.path();
    EXPECT_TRUE(res.err.starts_with("quillboot: " + variable + ": in use")) << res.err;
    expect_nothing_written(before);
}

INSTANTIATE_TEST_SUITE_P(Hostile, HeldDrives, ::testing::ValuesIn(held_drives),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the host set-up ---------------------------------------------------------------

struct BadDriveC {
    const char* name;
    std::string leaf;  // under a temporary folder
    enum Kind { Missing, Fifo, Socket, Unset } kind;
    // The last part of the path as the message must show it. It differs from leaf just where leaf
    // holds a control byte, which becomes a question mark.
    std::string shown_leaf;
};
void PrintTo(const BadDriveC& c, std::ostream* os) { *os << c.name; }

const BadDriveC bad_drive_cs[] = {
    {"missing", "nowhere", BadDriveC::Missing, "nowhere"},
    {"missing_with_escape", "no\x1b[2Jwhere", BadDriveC::Missing, "no?[2Jwhere"},
    {"fifo", "pipe", BadDriveC::Fifo, "pipe"},
    {"socket", "sock", BadDriveC::Socket, "sock"},
    {"unset", "", BadDriveC::Unset, ""},
};

class BadDriveCs : public Hostile, public ::testing::WithParamInterface<BadDriveC> {};

// Drive C: must be a folder or a disk image. Anything else has to be reported before the title
// screen, with the variable, the path and a reason on one line.
TEST_P(BadDriveCs, AreNamedOnStandardError) {
    e2e::make_used_floppy(img);
    std::string before = testutil::read_file(img);
    const BadDriveC& p = GetParam();
    r.drive_c = p.kind == BadDriveC::Unset ? std::string() : a / p.leaf;
    int sock = -1;
    if (p.kind == BadDriveC::Fifo) {
        ASSERT_EQ(::mkfifo(r.drive_c.c_str(), 0644), 0);
    }
    if (p.kind == BadDriveC::Socket) {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, r.drive_c.c_str());
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    // A FIFO opened as if it were an image could block for ever, so the run is killed after 30
    // seconds and then fails the status check.
    r.prefix = {"timeout", "-s", "KILL", "30"};
    r.input = "y\ny\n \n\nn\n ";
    auto res = launch(r);
    if (sock >= 0) ::close(sock);
    EXPECT_EQ(res.status, 2) << res.out;
    EXPECT_EQ(res.out, "");
    std::string shown = p.kind == BadDriveC::Unset ? "" : a.path() + "/" + p.shown_leaf;
    // The text after the last colon is left open, since the reason differs from case to case.
    EXPECT_TRUE(res.err.starts_with("quillboot: QUILLBOOT_DRIVE_C=" + shown + ": ")) << res.err;
    EXPECT_EQ(res.err.find('\n'), res.err.size() - 1) << res.err;
    EXPECT_FALSE(has_control_byte(res.err));
    // The floppy is in order and holds files, so this shows that a bad C: stops the run before A:
    // is changed.
    EXPECT_EQ(testutil::read_file(img), before);
}

INSTANTIATE_TEST_SUITE_P(Hostile, BadDriveCs, ::testing::ValuesIn(bad_drive_cs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
