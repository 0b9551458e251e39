// FORMAT keeps the medium's size: every standard floppy gets DOS's own
// parameters for it, other sizes are refused untouched.
#include <gtest/gtest.h>

#include <filesystem>

#include "command_drives.h"
#include "platform/fat/format.h"
#include "platform/host/commands.h"
#include "platform/host/floppy.h"
#include "platform/host/host.h"
#include "platform/host/image_drive.h"
#include "testutil.h"

namespace {

using host::critical;
using testutil::shell;
using testutil::TempDir;

// DOS's standard floppy formats with the cluster counts DOS's FORMAT
// leaves (Microsoft KB Q75131); the totals are FORMAT's "bytes total disk
// space".
struct Size {
    uint32_t sectors;
    const char* name;
    unsigned media, per_track, heads, per_cluster, root_entries, per_fat, clusters;
    const char* total;
};
const Size sizes[] = {
    {320, "160K", 0xFE, 8, 1, 1, 64, 1, 313, "160,256"},
    {360, "180K", 0xFC, 9, 1, 1, 64, 2, 351, "179,712"},
    {640, "320K", 0xFF, 8, 2, 2, 112, 1, 315, "322,560"},
    {720, "360K", 0xFD, 9, 2, 2, 112, 2, 354, "362,496"},
    {1440, "720K", 0xF9, 9, 2, 2, 112, 3, 713, "730,112"},
    {2400, "1.2M", 0xF9, 15, 2, 1, 224, 7, 2371, "1,213,952"},
    {2880, "1.44M", 0xF0, 18, 2, 1, 224, 9, 2847, "1,457,664"},
    {5760, "2.88M", 0xF0, 36, 2, 2, 240, 9, 2863, "2,931,712"},
};

TEST(FloppyFormat, EveryStandardSizeGetsDosParameters) {
    for (const Size& z : sizes) {
        SCOPED_TRACE(z.name);
        fat::MemoryDisk disk(z.sectors);
        std::string announced;
        fat::FormatOptions o;
        o.label = "SIZES";
        o.starting = [&](const fat::Bpb& b) { announced = fat::floppy_size_name(b.total_sectors); };
        ASSERT_EQ(fat::format_volume(disk, o), 0);
        EXPECT_EQ(announced, z.name);
        EXPECT_EQ(disk.sectors(), z.sectors);
        fat::FatVolume v(disk);
        ASSERT_EQ(v.mount(), 0);
        const fat::Bpb& b = v.bpb();
        EXPECT_EQ(b.total_sectors, z.sectors);
        EXPECT_EQ(b.media, z.media);
        EXPECT_EQ(b.sectors_per_track, z.per_track);
        EXPECT_EQ(b.heads, z.heads);
        EXPECT_EQ(b.sectors_per_cluster, z.per_cluster);
        EXPECT_EQ(b.root_entries, z.root_entries);
        EXPECT_EQ(b.sectors_per_fat, z.per_fat);
        EXPECT_EQ(b.fat_count, 2u);
        EXPECT_EQ(b.reserved_sectors, 1u);
        EXPECT_EQ(b.clusters(), z.clusters);
        EXPECT_EQ(v.free_bytes(), (unsigned long)z.clusters * z.per_cluster * 512);
        // The FAT's first byte repeats the media byte, in both copies.
        EXPECT_EQ(disk.bytes()[512], z.media);
        EXPECT_EQ(disk.bytes()[(1 + z.per_fat) * 512], z.media);
        // Cylinders x heads x sectors per track cover the disk exactly.
        EXPECT_EQ(z.sectors % (z.per_track * z.heads), 0u);
    }
}

TEST(FloppyFormat, EmptyDeviceIsMadeAt144) {
    fat::MemoryDisk disk;
    ASSERT_EQ(fat::format_volume(disk, {}), 0);
    EXPECT_EQ(disk.sectors(), 2880u);
}

TEST(FloppyFormat, OtherSizesAreRefusedBeforeAnyWrite) {
    for (uint32_t sectors : {1u, 319u, 321u, 2879u, 2881u, 3360u, 5761u, 11520u}) {
        fat::MemoryDisk disk(sectors);
        bool started = false;
        fat::FormatOptions o;
        o.starting = [&](const fat::Bpb&) { started = true; };
        EXPECT_EQ(fat::format_volume(disk, o), critical(host::C_UNKNOWN_MEDIA)) << sectors;
        EXPECT_EQ(disk.writes_done(), 0u) << sectors;
        EXPECT_FALSE(started) << sectors;
        EXPECT_EQ(fat::floppy_size_name(sectors), nullptr) << sectors;
    }
}

// The built-in FORMAT on an image of each size: the size stays, and the
// messages name it and count its space.
class FormatCommand : public CommandDrives {
protected:
    int format() { return run(host::cmd_format, "A: /B /V:QUILLBOOT ", "\nN\n"); }
};

TEST_F(FormatCommand, KeepsTheSizeAndSaysIt) {
    for (const Size& z : sizes) {
        SCOPED_TRACE(z.name);
        // A blank image of that size, and one another tool formatted at it.
        for (bool used : {false, true}) {
            std::filesystem::remove(img);
            if (used)
                ASSERT_EQ(shell("mkfs.fat -C '" + img + "' " + std::to_string(z.sectors / 2)).status, 0);
            else {
                testutil::write_file(img, "");
                std::filesystem::resize_file(img, z.sectors * 512ull);
            }
            ASSERT_EQ(format(), 0) << out;
            EXPECT_EQ(std::filesystem::file_size(img), z.sectors * 512ull);
            testutil::Shell fsck = shell("fsck.fat -n '" + img + "'");
            EXPECT_EQ(fsck.status, 0) << fsck.out;
            auto column = [](const std::string& s) { return std::string(13 - s.size(), ' ') + s; };
            std::string unit = z.per_cluster == 1 ? "512" : "1,024";
            std::string units = std::to_string(z.clusters);
            if (z.clusters >= 1000) units.insert(units.size() - 3, ",");
            for (const std::string& text :
                 {"\r\nFormatting " + std::string(z.name) + "\r\nFormat complete.\r\n",
                  column(z.total) + " bytes total disk space\r\n" + column(z.total) + " bytes available on disk\r\n",
                  column(unit) + " bytes in each allocation unit.\r\n" + column(units) +
                      " allocation units available on disk.\r\n"})
                EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        }
    }
}

TEST_F(FormatCommand, NoStandardSizeIsUnknownMediaAndUntouched) {
    for (unsigned long long bytes : {1474560ull + 512, 1474560ull - 512, 1720320ull, 2ull * 2949120}) {
        std::string data = testutil::pattern(bytes, 7);
        testutil::write_file(img, data);
        EXPECT_NE(format(), 0);
        EXPECT_NE(out.find("Unknown media type\r\nFormat terminated.\r\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("Formatting"), std::string::npos) << out;
        EXPECT_TRUE(testutil::read_file(img) == data) << bytes;
    }
}

// A loop device stands for a real floppy drive: formatted at the size it
// reports, or refused when that is no floppy's.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& file) {
        testutil::Shell r = shell("losetup --find --show '" + file + "'");
        if (r.status == 0 && r.out.rfind("/dev/", 0) == 0) path_ = r.out.substr(0, r.out.find('\n'));
    }
    ~LoopDevice() {
        if (!path_.empty()) shell("losetup -d " + path_);
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(FloppyDevice, FormattedAtItsReportedSize) {
    TempDir dir;
    struct Case {
        unsigned long long bytes;
        int want;
        unsigned media;
    } cases[] = {
        {737280, 0, 0xF9}, {1228800, 0, 0xF9}, {368640, 0, 0xFD}, {1474560 + 4096, critical(host::C_UNKNOWN_MEDIA), 0}};
    for (const Case& c : cases) {
        std::string file = dir / "dev.img";
        std::string data = testutil::pattern(c.bytes, 3);
        testutil::write_file(file, data);
        LoopDevice loop(file);
        if (loop.path().empty()) GTEST_SKIP() << "no loop device in this environment";
        fat::FormatOptions o;
        o.label = "DEVICE";
        EXPECT_EQ(host::format_floppy(loop.path(), o), c.want) << c.bytes;
        if (c.want != 0) {
            EXPECT_TRUE(testutil::read_file(file) == data) << c.bytes;
            continue;
        }
        EXPECT_EQ(host::make_floppy_drive(loop.path())->write_file({"A.TXT"}, "a"), 0);
        EXPECT_EQ(std::filesystem::file_size(file), c.bytes);
        testutil::Shell fsck = shell("fsck.fat -n '" + file + "'");
        EXPECT_EQ(fsck.status, 0) << fsck.out;
        testutil::Shell info = shell("minfo -i '" + file + "' ::");
        char media[40];
        std::snprintf(media, sizeof media, "media descriptor byte: 0x%x", c.media);
        EXPECT_NE(info.out.find(media), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("small size: " + std::to_string(c.bytes / 512) + " sectors"), std::string::npos)
            << info.out;
    }
}

}  // namespace

namespace {

// A new image file is not written past its system area (the file reads as
// zeros there), a reused one has its data area cleared: both come out byte
// for byte as the same format written whole on a device of zeros.
TEST(FloppyFormat, NewAndReusedImagesEqualAWholeFormat) {
    struct Case {
        const char* name;
        uint32_t sectors;
        bool exists;  // an old image full of another floppy's bytes
    };
    const Case cases[] = {{"new 1.44M", 2880, false},
                          {"reused 1.44M", 2880, true},
                          {"reused 360K", 720, true},
                          {"reused 2.88M", 5760, true}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fat::FormatOptions o;
        o.serial = 0x12345678;
        o.reserve_system = true;
        fat::MemoryDisk whole(c.sectors);
        ASSERT_EQ(fat::format_volume(whole, o), 0);
        std::string img = dir / (std::string(c.name) + ".img");
        if (c.exists) testutil::write_file(img, std::string(std::size_t(c.sectors) * 512, '\xe5'));
        ASSERT_EQ(host::format_floppy(img, o), 0);
        std::string got = testutil::read_file(img);
        ASSERT_EQ(got.size(), whole.bytes().size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.bytes().begin(),
                               [](char a, uint8_t b) { return uint8_t(a) == b; }));
    }
}

}  // namespace

namespace {

// An image file's volume stays mounted from one operation to the next; it
// is read afresh whenever anything else may have written the image:
// FORMAT through another drive object, a write to its sectors (SYS's boot
// sector), or a command run meanwhile (forget_names).
TEST(FloppyHeld, AnotherWriterIsSeen) {
    struct Case {
        const char* name;
        std::function<void(const std::string& img, host::FloppyDrive& a)> other;
        std::vector<std::string> root;  // the names A:\ lists afterwards
        bool lost_cluster = false;      // the other writer left one (freed the entry only)
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, host::FloppyDrive&) {}, {"KEPT.TXT", "AFTER.TXT"}},
        {"formatted again",
         [](const std::string& img, host::FloppyDrive&) {
             fat::FormatOptions o;
             ASSERT_EQ(host::format_floppy(img, o), 0);
         },
         {"AFTER.TXT"}},
        {"sectors written",
         [](const std::string&, host::FloppyDrive& a) {
             // the root directory's first entry made free
             ASSERT_EQ(a.with_device([](fat::SectorDevice& dev) {
                 uint8_t s[512];
                 if (int r = dev.read(19, 1, s)) return r;
                 s[0] = 0xE5;
                 return dev.write(19, 1, s);
             }),
                       0);
         },
         {"AFTER.TXT"},
         true},
        {"a command ran",
         [](const std::string& img, host::FloppyDrive& a) {
             ASSERT_EQ(shell("echo x > " + img + ".txt && mcopy -i " + img + " " + img + ".txt ::NEW.TXT").status, 0);
             a.forget_names();
         },
         {"KEPT.TXT", "NEW.TXT", "AFTER.TXT"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string img = dir / "a.img";
        std::filesystem::remove(img);
        host::FloppyDrive a(img);
        fat::FormatOptions o;
        ASSERT_EQ(a.format(o), 0);
        ASSERT_EQ(a.write_file(host::DosPath{"KEPT.TXT"}, "kept"), 0);
        c.other(img, a);
        ASSERT_EQ(a.write_file(host::DosPath{"AFTER.TXT"}, "after"), 0);
        std::vector<host::DirEntry> entries;
        ASSERT_EQ(a.list(host::DosPath{}, entries), 0);
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.name);
        EXPECT_EQ(names, c.root);
        testutil::Shell fsck = shell("fsck.fat -n " + img);
        EXPECT_EQ(fsck.status, c.lost_cluster ? 1 : 0) << fsck.out;
    }
}

}  // namespace

namespace {

// Drive C: on a disk image keeps its volume mounted too; what another
// program wrote meanwhile is seen once the drive forgets (as after a
// command), and the drive's next write keeps the volume clean.
TEST(ImageHeld, AnotherProgramsWriteIsSeenAfterForgetting) {
    TempDir dir;
    std::string img = dir / "c.img";
    ASSERT_EQ(shell("mkfs.fat -F 16 -C " + img + " 16384").status, 0);
    std::unique_ptr<host::Drive> c;
    ASSERT_EQ(host::open_image_drive({"QUILLBOOT_DRIVE_C", img}, {"QUILLBOOT_C_PARTITION", ""}, c), "");
    ASSERT_EQ(c->write_file(host::DosPath{"KEPT.TXT"}, "kept"), 0);
    ASSERT_EQ(shell("echo x > " + img + ".txt && mcopy -i " + img + " " + img + ".txt ::NEW.TXT").status, 0);
    c->forget_names();
    ASSERT_EQ(c->write_file(host::DosPath{"AFTER.TXT"}, "after"), 0);
    std::vector<host::DirEntry> entries;
    ASSERT_EQ(c->list(host::DosPath{}, entries), 0);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"KEPT.TXT", "NEW.TXT", "AFTER.TXT"}));
    c.reset();
    testutil::Shell fsck = shell("fsck.fat -n " + img);
    EXPECT_EQ(fsck.status, 0) << fsck.out;
}

}  // namespace
