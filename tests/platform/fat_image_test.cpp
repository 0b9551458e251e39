// Images on files: what quillboot writes passes fsck.fat and reads back
// with mtools, what mkfs.fat and mcopy make reads back here, and the drive
// states of drive A: as DOS would see them.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/host/floppy.h"
#include "platform/host/host.h"
#include "testutil.h"

namespace {

using host::critical;
using host::DosPath;
using testutil::TempDir;

using testutil::pattern;
using testutil::Shell;

Shell run(const std::string& command) { return testutil::shell("MTOOLS_NO_VFAT=0 " + command); }

fat::FormatOptions options(const std::string& label, bool reserve = false) {
    fat::FormatOptions o;
    o.label = label;
    o.serial = 0xCAFE1234;
    o.reserve_system = reserve;
    return o;
}

void expect_fsck_clean(const std::string& img) {
    Shell r = run("fsck.fat -n '" + img + "'");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(FatImage, WhatWeWritePassesFsckAndReadsBackWithMtools) {
    TempDir dir;
    std::string img = dir / "floppy.img";
    ASSERT_EQ(host::format_floppy(img, options("QUILLBOOT", true)), 0);
    EXPECT_EQ(std::filesystem::file_size(img), 1474560u);
    expect_fsck_clean(img);

    auto drive = host::make_floppy_drive(img);
    struct File {
        DosPath path;
        std::string data;
        unsigned attributes;
    } files[] = {
        {{"CONFIG.SYS"}, "DEVICE=C:\\DOS\\HIMEM.SYS\r\n", host::A_ARCH},
        {{"AUTOEXEC.BAT"}, "@ECHO OFF\r\nC:\\MOUSE\\MOUSE.COM\r\n", host::A_ARCH},
        {{"HIDDEN.SYS"}, pattern(9000, 1), host::A_HIDDEN | host::A_SYSTEM | host::A_RDONLY},
        {{"EMPTY.TXT"}, "", host::A_ARCH},
        {{"GAMES", "KESTREL", "DATA.BIN"}, pattern(123457, 2), host::A_ARCH},
    };
    ASSERT_EQ(drive->make_dir({"GAMES"}), 0);
    ASSERT_EQ(drive->make_dir({"GAMES", "KESTREL"}), 0);
    for (const File& f : files) {
        ASSERT_EQ(drive->write_file(f.path, f.data), 0);
        ASSERT_EQ(drive->set_attributes(f.path, f.attributes), 0);
    }
    ASSERT_EQ(drive->write_file({"GONE.TXT"}, pattern(3000, 5)), 0);
    ASSERT_EQ(drive->remove_file({"GONE.TXT"}), 0);
    expect_fsck_clean(img);

    for (const File& f : files) {
        std::string mpath = "::";
        for (std::size_t i = 0; i < f.path.size(); ++i) mpath += (i ? "/" : "") + f.path[i];
        Shell t = run("mtype -i '" + img + "' '" + mpath + "'");
        EXPECT_EQ(t.status, 0) << mpath << t.out;
        EXPECT_TRUE(t.out == f.data) << mpath;
        Shell a = run("mattrib -i '" + img + "' '" + mpath + "'");
        const std::string flags = a.out.substr(0, a.out.find("::"));
        struct Flag {
            char letter;
            unsigned bit;
        } table[] = {{'A', host::A_ARCH}, {'H', host::A_HIDDEN}, {'S', host::A_SYSTEM}, {'R', host::A_RDONLY}};
        for (const Flag& fl : table)
            EXPECT_EQ(flags.find(fl.letter) != std::string::npos, (f.attributes & fl.bit) != 0) << a.out;
    }
    Shell d = run("mdir -a -i '" + img + "' ::");
    EXPECT_EQ(d.status, 0) << d.out;
    EXPECT_NE(d.out.find("Volume in drive : is QUILLBOOT"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("Volume Serial Number is CAFE-1234"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("HIDDEN   SYS"), std::string::npos) << d.out;
    EXPECT_EQ(d.out.find("GONE"), std::string::npos) << d.out;
}

TEST(FatImage, MkfsAndMcopyImagesReadBack) {
    TempDir dir;
    std::string img = dir / "mk.img";
    ASSERT_EQ(run("mkfs.fat -C -n MADEBYMKFS '" + img + "' 1440").status, 0);
    struct File {
        std::string host_name, dos_path;
        std::string data;
        std::string attrib;  // mattrib switches
    } files[] = {
        {"io.sys", "IO.SYS", pattern(40000, 1), "+h +s +r"},
        {"msdos.sys", "MSDOS.SYS", "[Paths]\r\nWinDir=C:\\WINDOWS\r\n", "+h +s +r"},
        {"config.sys", "CONFIG.SYS", "FILES=30\r\n", ""},
        {"data.bin", "SUB/DEEP/DATA.BIN", pattern(70001, 2), ""},
    };
    ASSERT_EQ(run("mmd -i '" + img + "' ::SUB ::SUB/DEEP").status, 0);
    for (const File& f : files) {
        testutil::write_file(dir / f.host_name, f.data);
        std::string dest = "::" + f.dos_path;
        Shell c = run("mcopy -i '" + img + "' '" + (dir / f.host_name) + "' '" + dest + "'");
        ASSERT_EQ(c.status, 0) << c.out;
        if (!f.attrib.empty()) {
            ASSERT_EQ(run("mattrib -i '" + img + "' " + f.attrib + " '" + dest + "'").status, 0);
        }
    }
    auto drive = host::make_floppy_drive(img);
    for (const File& f : files) {
        DosPath path;
        std::string rest = f.dos_path;
        for (std::size_t at; (at = rest.find('/')) != std::string::npos; rest = rest.substr(at + 1))
            path.push_back(rest.substr(0, at));
        path.push_back(rest);
        std::string got;
        ASSERT_EQ(drive->read_file(path, got), 0) << f.dos_path;
        EXPECT_TRUE(got == f.data) << f.dos_path;
        unsigned a = 0;
        ASSERT_EQ(drive->get_attributes(path, a), 0);
        EXPECT_EQ((a & 0x07) == 0x07, !f.attrib.empty()) << f.dos_path;
    }
    std::vector<host::DirEntry> entries;
    ASSERT_EQ(drive->list({}, entries), 0);
    std::vector<std::string> names;
    for (auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"MADEBYMK.FS", "SUB", "IO.SYS", "MSDOS.SYS", "CONFIG.SYS"}));
    // Our own writes and deletes on it keep it clean, long-name entries included.
    ASSERT_EQ(drive->remove_file({"CONFIG.SYS"}), 0);
    ASSERT_EQ(drive->write_file({"SUB", "NEW.TXT"}, pattern(2000, 3)), 0);
    ASSERT_EQ(drive->write_file({"SUB", "DEEP", "DATA.BIN"}, "short now"), 0);
    expect_fsck_clean(img);
    Shell t = run("mtype -i '" + img + "' ::SUB/DEEP/DATA.BIN");
    EXPECT_EQ(t.out, "short now");
}

TEST(FatImage, ImagesOfOtherFloppySizesAreRead) {
    for (int kb : {360, 720, 1200, 2880}) {
        TempDir dir;
        std::string img = dir / "f.img";
        ASSERT_EQ(run("mkfs.fat -C '" + img + "' " + std::to_string(kb)).status, 0);
        testutil::write_file(dir / "x.txt", pattern(5000, unsigned(kb)));
        ASSERT_EQ(run("mcopy -i '" + img + "' '" + (dir / "x.txt") + "' ::X.TXT").status, 0);
        auto drive = host::make_floppy_drive(img);
        std::string got;
        ASSERT_EQ(drive->read_file({"X.TXT"}, got), 0) << kb;
        EXPECT_TRUE(got == pattern(5000, unsigned(kb))) << kb;
        ASSERT_EQ(drive->write_file({"Y.TXT"}, "y"), 0);
        expect_fsck_clean(img);
    }
}

// The states of drive A:, each met by a listing, a read and a write.
TEST(FloppyDrive, DriveStatesGiveDosCodes) {
    TempDir dir;
    std::string formatted = dir / "ok.img";
    ASSERT_EQ(host::format_floppy(formatted, options("OK")), 0);
    std::string empty = dir / "empty.img";
    testutil::write_file(empty, "");
    std::string zeros = dir / "zeros.img";
    testutil::write_file(zeros, std::string(1474560, '\0'));
    std::string odd = dir / "notes.txt";
    testutil::write_file(odd, "my precious notes\n");
    std::filesystem::create_directory(dir / "folder.img");
    struct Case {
        std::string path;
        int want;
    } cases[] = {
        {formatted, 0},
        {dir / "missing.img", critical(host::C_GENERAL)},
        {empty, critical(host::C_GENERAL)},
        {zeros, critical(host::C_GENERAL)},
        {dir / "nofolder/floppy.img", critical(host::C_NOT_READY)},
        {odd, critical(host::C_UNKNOWN_MEDIA)},
        {dir / "folder.img", critical(host::C_UNKNOWN_MEDIA)},
    };
    for (const Case& c : cases) {
        auto drive = host::make_floppy_drive(c.path);
        std::vector<host::DirEntry> entries;
        std::string data;
        EXPECT_EQ(drive->list({}, entries), c.want) << c.path;
        EXPECT_EQ(drive->read_file({"CONFIG.SYS"}, data), c.want == 0 ? host::E_NOT_FOUND : c.want) << c.path;
        EXPECT_EQ(drive->write_file({"CONFIG.SYS"}, "x"), c.want) << c.path;
    }
    EXPECT_EQ(testutil::read_file(odd), "my precious notes\n");
    EXPECT_FALSE(testutil::exists(dir / "missing.img"));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
}

TEST(FloppyDrive, UnknownMediaIsNeverFormatted) {
    TempDir dir;
    std::string odd = dir / "notes.txt";
    const std::string text = pattern(1474561, 4);
    testutil::write_file(odd, text);
    EXPECT_EQ(host::format_floppy(odd, options("X")), critical(host::C_UNKNOWN_MEDIA));
    EXPECT_TRUE(testutil::read_file(odd) == text);
    EXPECT_EQ(host::format_floppy(dir / "nofolder/a.img", options("X")), critical(host::C_NOT_READY));
    EXPECT_FALSE(testutil::exists(dir / "nofolder"));
}

TEST(FloppyDrive, MediumIsLookedAtAgainAtEveryOperation) {
    TempDir dir;
    std::string img = dir / "later/floppy.img";
    auto drive = host::make_floppy_drive(img);
    std::vector<host::DirEntry> entries;
    EXPECT_EQ(drive->list({}, entries), critical(host::C_NOT_READY));
    std::filesystem::create_directory(dir / "later");
    EXPECT_EQ(drive->list({}, entries), critical(host::C_GENERAL));
    ASSERT_EQ(host::as_floppy(drive.get())->format(options("LATER")), 0);
    ASSERT_EQ(drive->write_file({"A.TXT"}, "a"), 0);
    ASSERT_EQ(drive->list({}, entries), 0);
    EXPECT_EQ(entries.size(), 2u);
    // A 720K image formatted stays a 720K one.
    std::string small = dir / "small.img";
    ASSERT_EQ(run("mkfs.fat -C '" + small + "' 720").status, 0);
    ASSERT_EQ(host::format_floppy(small, options("")), 0);
    EXPECT_EQ(std::filesystem::file_size(small), 737280u);
    expect_fsck_clean(small);
}

// A read-only image as an unprivileged user: reads work, writes are
// write-protect errors, and the image is unchanged.
TEST(FloppyDrive, ReadOnlyImageIsWriteProtected) {
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::string img = dir / "ro.img";
    ASSERT_EQ(host::format_floppy(img, options("RO")), 0);
    ASSERT_EQ(host::make_floppy_drive(img)->write_file({"A.TXT"}, "kept"), 0);
    std::filesystem::permissions(img, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
    const std::string before = testutil::read_file(img);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        auto drive = host::make_floppy_drive(img);
        std::string got;
        if (drive->read_file({"A.TXT"}, got) != 0 || got != "kept") ::_exit(11);
        if (drive->write_file({"B.TXT"}, "b") != critical(host::C_WRITE_PROTECT)) ::_exit(12);
        if (drive->remove_file({"A.TXT"}) != critical(host::C_WRITE_PROTECT)) ::_exit(13);
        if (host::format_floppy(img, options("X")) != critical(host::C_WRITE_PROTECT)) ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(testutil::read_file(img) == before);
}

}  // namespace
