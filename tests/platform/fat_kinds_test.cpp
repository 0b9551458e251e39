// FAT12, FAT16 and FAT32 volumes made by mkfs.fat and filled by mtools:
// read, written and checked again by fsck.fat and mtools; crafted boot
// sectors; damaged chains; the FAT of a large volume read only in part.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/fat/boot_sector.h"
#include "platform/fat/directory.h"
#include "platform/fat/volume.h"
#include "testutil.h"

namespace {

using dosfs::critical;
using dosfs::DosPath;
using fat::FatVolume;
using testutil::pattern;
using testutil::Shell;
using testutil::TempDir;

Shell run(const std::string& command) { return testutil::shell(command); }

// A disk that counts the sectors read through it.
class CountingDisk : public fat::SectorDevice {
public:
    explicit CountingDisk(fat::SectorDevice& inner) : inner_(inner) {}
    int read(uint32_t lba, uint32_t count, uint8_t* buf) override {
        reads += count;
        return inner_.read(lba, count, buf);
    }
    int write(uint32_t lba, uint32_t count, const uint8_t* buf) override { return inner_.write(lba, count, buf); }
    uint32_t sectors() const override { return inner_.sectors(); }
    uint64_t reads = 0;

private:
    fat::SectorDevice& inner_;
};

std::unique_ptr<fat::FileDisk> open_image(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto size = std::filesystem::file_size(path);
    return std::make_unique<fat::FileDisk>(fd, true, uint32_t(size / 512));
}

std::vector<std::string> names(FatVolume& v, const DosPath& dir) {
    std::vector<dosfs::DirEntry> entries;
    EXPECT_EQ(v.list(dir, entries), 0);
    std::vector<std::string> out;
    for (auto& e : entries) out.push_back(e.name);
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Live long-name entries must each belong to the short entry after their run.
void expect_no_orphan_long_names(FatVolume& v, const std::string& img, const char* what) {
    auto disk = open_image(img);
    fat::FatTable table;
    ASSERT_EQ(table.load(*disk, v.bpb()), 0);
    fat::Directory dir;
    ASSERT_EQ(dir.load(*disk, v.bpb(), table, 0), 0);
    for (std::size_t i = 0; i < dir.count(); ++i) {
        fat::RawEntry e = dir.entry(i);
        if (e.end()) break;
        if (e.deleted() || !e.long_name()) continue;
        std::size_t j = i;
        while (j < dir.count() && dir.entry(j).long_name() && !dir.entry(j).deleted()) ++j;
        ASSERT_LT(j, dir.count()) << what;
        fat::RawEntry owner = dir.entry(j);
        EXPECT_FALSE(owner.deleted() || owner.end()) << what << ": long name left behind at " << i;
        EXPECT_EQ(e.p[13], fat::long_name_checksum(owner.p)) << what << " at " << i;
    }
}

uint32_t get32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(FatKinds, VolumesMadeByMkfsAreReadWrittenAndStayClean) {
    struct Case {
        const char* what;
        const char* mkfs;  // options
        unsigned kib;
        unsigned bits;
    } cases[] = {
        {"FAT12 1.44M", "-F 12", 1440, 12},
        {"FAT12 1K sectors", "-F 12 -S 1024", 1440, 12},
        {"FAT12 64K clusters", "-F 12 -s 128", 1440, 12},
        {"FAT12 112 root entries", "-F 12 -r 112", 1440, 12},
        {"FAT16 2.88M", "-F 16 -s 1", 2880, 16},
        {"FAT16 2K sectors", "-F 16 -S 2048 -s 1", 32768, 16},
        {"FAT16 4K sectors", "-F 16 -S 4096 -s 2 -r 1000", 65536, 16},
        {"FAT32 512-byte clusters", "-F 32 -s 1", 65536, 32},
        {"FAT32 4K sectors", "-F 32 -S 4096 -s 1", 300 * 1024, 32},
        {"FAT32 one FAT copy, 8 sectors a cluster", "-F 32 -s 8 -f 1", 300 * 1024, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string img = dir / "vol.img", src = dir / "src";
        std::filesystem::create_directories(src);
        testutil::write_file(src + "/readme.txt", "Read me\r\n");
        testutil::write_file(src + "/long1", pattern(5000, 1));
        testutil::write_file(src + "/long2", pattern(70000, 2));
        std::string i = " -i '" + img + "' ";
        ASSERT_EQ(run("truncate -s " + std::to_string(c.kib) + "K '" + img + "' && mkfs.fat " + c.mkfs + " '" + img +
                      "' >/dev/null")
                      .status,
                  0);
        ASSERT_EQ(run("mcopy" + i + src + "/readme.txt ::/README.TXT && mcopy" + i + src +
                      "/long1 '::/First long file name.dat' && mmd" + i + "'::/Games folder' && mcopy" + i + src +
                      "/long2 '::/Games folder/Second long name.bin'")
                      .status,
                  0);
        std::string short1 = run("mshortname" + i + "'::/First long file name.dat'").out;
        std::string short_dir = run("mshortname" + i + "'::/Games folder'").out;
        auto strip = [](std::string s) {
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            return s.substr(s.rfind('/') + 1);
        };
        short1 = strip(short1);
        short_dir = strip(short_dir);

        auto disk = open_image(img);
        ASSERT_TRUE(disk);
        FatVolume v(*disk);
        ASSERT_EQ(v.mount(), 0);
        EXPECT_EQ(v.bpb().fat_bits, c.bits);
        std::vector<std::string> root = names(v, {});
        EXPECT_TRUE(has(root, "README.TXT"));
        EXPECT_TRUE(has(root, short1)) << short1;
        EXPECT_TRUE(has(root, short_dir)) << short_dir;
        std::string got;
        EXPECT_EQ(v.read_file({"readme.txt"}, got), 0);  // any case
        EXPECT_EQ(got, "Read me\r\n");
        EXPECT_EQ(v.read_file({short1}, got), 0);
        EXPECT_TRUE(got == pattern(5000, 1));

        // Write, replace, make directories, fill one past a cluster, delete.
        const std::string big = pattern(3 * v.bpb().cluster_bytes() + 77, 3);
        ASSERT_EQ(v.write_file({"NEW.DAT"}, big), 0);
        ASSERT_EQ(v.write_file({"README.TXT"}, "Replaced\r\n"), 0);
        ASSERT_EQ(v.make_dir({"QB"}), 0);
        ASSERT_EQ(v.make_dir({"QB", "DEEP"}), 0);
        // One cluster of entries and more, where there is room for them.
        const unsigned many = v.bpb().clusters() > 400 ? v.bpb().cluster_bytes() / 32 + 3 : 5;
        for (unsigned k = 0; k < many && k < 80; ++k) {
            // Appended, not "F" + a temporary: GCC 12's -O3 warns falsely (-Wrestrict) on that.
            const std::string number = std::to_string(k);
            std::string name("F"), text("file ");
            name.append(number).append(".TXT");
            text.append(number);
            ASSERT_EQ(v.write_file({"QB", name}, text), 0) << k;
        }
        ASSERT_EQ(v.write_file({short_dir, "INSIDE.TXT"}, "inside"), 0);
        ASSERT_EQ(v.remove_file({short1}), 0);
        EXPECT_EQ(v.read_file({short1}, got), dosfs::E_NOT_FOUND);
        EXPECT_EQ(v.read_file({"NEW.DAT"}, got), 0);
        EXPECT_TRUE(got == big);

        // A fresh mount sees the same.
        FatVolume again(*disk);
        ASSERT_EQ(again.mount(), 0);
        EXPECT_EQ(again.read_file({"QB", "F2.TXT"}, got), 0);
        EXPECT_EQ(got, "file 2");
        disk.reset();

        Shell fsck = run("fsck.fat -n '" + img + "'");
        EXPECT_EQ(fsck.status, 0) << fsck.out;
        EXPECT_TRUE(run("mtype" + i + "::/NEW.DAT").out == big);
        EXPECT_EQ(run("mtype" + i + "::/README.TXT").out, "Replaced\r\n");
        EXPECT_EQ(run("mtype" + i + "::/QB/F1.TXT").out, "file 1");
        EXPECT_EQ(run("mtype" + i + "'::/Games folder/INSIDE.TXT'").out, "inside");
        EXPECT_TRUE(run("mtype" + i + "'::/Games folder/Second long name.bin'").out == pattern(70000, 2));
        Shell listing = run("mdir -a" + i + "::/");
        EXPECT_NE(listing.out.find("Games folder"), std::string::npos) << listing.out;
        EXPECT_EQ(listing.out.find("First long file name"), std::string::npos) << listing.out;
        EXPECT_EQ(run("mdir" + i + "::/QB/DEEP").status, 0);
        expect_no_orphan_long_names(v, img, c.what);

        if (c.bits == 32) {
            // FSInfo's free count is right after the writes.
            const fat::Bpb& bpb = v.bpb();
            auto part = [&](uint64_t at, std::size_t n) {
                std::ifstream in(img, std::ios::binary);
                in.seekg(std::streamoff(at));
                std::vector<uint8_t> b(n);
                in.read(reinterpret_cast<char*>(b.data()), std::streamsize(n));
                return b;
            };
            std::vector<uint8_t> info = part(uint64_t(bpb.fsinfo_sector) * bpb.bytes_per_sector, 512);
            std::vector<uint8_t> fat0 =
                part(uint64_t(bpb.fat_start()) * bpb.bytes_per_sector, (bpb.clusters() + 2) * 4);
            uint32_t free = 0;
            for (uint32_t k = 2; k < bpb.clusters() + 2; ++k) free += (get32(fat0, k * 4) & 0x0FFFFFFF) == 0;
            EXPECT_EQ(get32(info, 488), free);
            uint32_t hint = get32(info, 492);
            EXPECT_TRUE(hint == 0xFFFFFFFF || (hint >= 2 && hint < bpb.clusters() + 2)) << hint;
        }

        {
            // Free space counted from the FAT as mtools counts it; FAT32's
            // FSInfo count is made unknown first, so both sides count.
            if (c.bits == 32) {
                std::fstream f(img, std::ios::binary | std::ios::in | std::ios::out);
                f.seekp(std::streamoff(v.bpb().fsinfo_sector) * v.bpb().bytes_per_sector + 488);
                f.write("\xFF\xFF\xFF\xFF", 4);
            }
            auto d = open_image(img);
            FatVolume counted(*d);
            ASSERT_EQ(counted.mount(), 0);
            std::string mfree = run("mdir" + i + "::/ | sed -n 's/ bytes free.*//p' | tr -d ' \n'").out;
            EXPECT_EQ(std::to_string(counted.free_bytes()), mfree);
        }
    }
}

TEST(FatKinds, FatsNotInUseAreLeftAloneAndMirroredOnesAllWritten) {
    TempDir dir;
    std::string img = dir / "vol.img";
    ASSERT_EQ(run("truncate -s 64M '" + img + "' && mkfs.fat -F 32 -s 1 '" + img + "' >/dev/null").status, 0);
    auto fat_copy = [&](unsigned copy) {
        auto disk = open_image(img);
        FatVolume v(*disk);
        EXPECT_EQ(v.mount(), 0);
        std::ifstream in(img, std::ios::binary);
        in.seekg(std::streamoff(v.bpb().fat_start() + copy * v.bpb().sectors_per_fat) * 512);
        std::string part(4096, '\0');
        in.read(part.data(), 4096);
        return part;
    };
    {
        auto disk = open_image(img);
        FatVolume v(*disk);
        ASSERT_EQ(v.mount(), 0);
        ASSERT_EQ(v.write_file({"A.TXT"}, pattern(2000, 1)), 0);
    }
    EXPECT_EQ(fat_copy(0), fat_copy(1));
    // Only FAT 1 active: FAT 0 must stay as it is.
    {
        std::fstream f(img, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.put(char(0x81));
        f.put(0);
    }
    std::string fat0_before = fat_copy(0);
    {
        auto disk = open_image(img);
        FatVolume v(*disk);
        ASSERT_EQ(v.mount(), 0);
        EXPECT_TRUE(!v.bpb().mirrored() && v.bpb().active_fat() == 1);
        std::string got;
        ASSERT_EQ(v.read_file({"A.TXT"}, got), 0);
        ASSERT_EQ(v.write_file({"B.TXT"}, pattern(3000, 2)), 0);
    }
    EXPECT_EQ(fat_copy(0), fat0_before);
    EXPECT_NE(fat_copy(1), fat0_before);
}

// Whatever FSInfo held, after a write it holds the right free count or
// "unknown", and a hint inside the volume or "unknown".
TEST(FatKinds, FsinfoIsRightOrUnknownAfterWrites) {
    struct Case {
        const char* what;
        uint32_t free, next;
        bool stays_unknown;
    } cases[] = {
        {"as mkfs.fat left it", 0, 0, false},
        {"unknown", 0xFFFFFFFF, 0xFFFFFFFF, true},
        {"impossible values", 0x7FFFFFFF, 0x7FFFFFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string img = dir / "vol.img";
        ASSERT_EQ(run("truncate -s 64M '" + img + "' && mkfs.fat -F 32 -s 1 '" + img + "' >/dev/null").status, 0);
        auto disk = open_image(img);
        fat::Bpb bpb;
        {
            FatVolume v(*disk);
            ASSERT_EQ(v.mount(), 0);
            bpb = v.bpb();
        }
        uint8_t info[512];
        const uint32_t lba = bpb.fsinfo_sector * bpb.sector_ratio();
        if (c.free || c.next) {
            ASSERT_EQ(disk->read(lba, 1, info), 0);
            for (int k = 0; k < 4; ++k)
                info[488 + k] = uint8_t(c.free >> (8 * k)), info[492 + k] = uint8_t(c.next >> (8 * k));
            ASSERT_EQ(disk->write(lba, 1, info), 0);
        }
        {
            FatVolume v(*disk);
            ASSERT_EQ(v.mount(), 0);
            ASSERT_EQ(v.write_file({"A.DAT"}, pattern(10000, 1)), 0);
            ASSERT_EQ(v.write_file({"B.DAT"}, pattern(3000, 2)), 0);
            ASSERT_EQ(v.remove_file({"A.DAT"}), 0);
        }
        ASSERT_EQ(disk->read(lba, 1, info), 0);
        std::vector<uint8_t> b(info, info + 512);
        uint32_t free = get32(b, 488), next = get32(b, 492);
        if (c.stays_unknown)
            EXPECT_EQ(free, 0xFFFFFFFFu);
        else
            EXPECT_EQ(free, bpb.clusters() - 1 /* root */ - 6 /* B.DAT */);
        EXPECT_TRUE(next == 0xFFFFFFFF || (next >= 2 && next < bpb.clusters() + 2)) << next;
        disk.reset();
        Shell fsck = run("fsck.fat -n '" + img + "'");
        EXPECT_EQ(fsck.status, 0) << fsck.out;
    }
}

TEST(FatKinds, LargeFat32IsNotReadWhole) {
    TempDir dir;
    std::string img = dir / "big.img";
    // 32 GB, sparse: mkfs.fat writes only the reserved area and the FATs.
    if (run("truncate -s 32G '" + img + "'").status != 0) GTEST_SKIP() << "no room for a sparse 32 GB file";
    ASSERT_EQ(run("mkfs.fat -F 32 '" + img + "' >/dev/null").status, 0);
    auto file = open_image(img);
    CountingDisk disk(*file);
    FatVolume v(disk);
    ASSERT_EQ(v.mount(), 0);
    ASSERT_EQ(v.bpb().fat_bits, 32u);
    ASSERT_GT(uint64_t(v.bpb().sectors_per_fat) * v.bpb().bytes_per_sector, 4u << 20);
    ASSERT_EQ(v.make_dir({"GAMES"}), 0);
    ASSERT_EQ(v.write_file({"GAMES", "BIG.DAT"}, pattern(300000, 4)), 0);
    std::string got;
    ASSERT_EQ(v.read_file({"GAMES", "BIG.DAT"}, got), 0);
    EXPECT_TRUE(got == pattern(300000, 4));
    EXPECT_GT(v.free_bytes(), 30ull << 30);
    ASSERT_EQ(v.remove_file({"GAMES", "BIG.DAT"}), 0);
    // Far less than the 16 MB of one FAT copy.
    EXPECT_LT(disk.reads * 512, 2u << 20) << disk.reads;
    file.reset();
    Shell fsck = run("fsck.fat -n '" + img + "'");
    EXPECT_EQ(fsck.status, 0) << fsck.out;
}

// A 1.44 MB boot sector with fields changed: never mounted, never a crash.
TEST(FatKinds, CraftedBootSectorsAreRefused) {
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> patch;
    } cases[] = {
        {"2 FAT sectors for 681 clusters",
         [](uint8_t* s) {
             s[22] = 2;
             s[23] = 0;
             s[19] = 700 & 0xFF;
             s[20] = 700 >> 8;
         }},
        {"sector size 0", [](uint8_t* s) { s[11] = s[12] = 0; }},
        {"sector size 256", [](uint8_t* s) { s[11] = 0, s[12] = 1; }},
        {"sector size 8192", [](uint8_t* s) { s[11] = 0, s[12] = 0x20; }},
        {"sector size 600", [](uint8_t* s) { s[11] = 0x58, s[12] = 2; }},
        {"no sectors a cluster", [](uint8_t* s) { s[13] = 0; }},
        {"3 sectors a cluster", [](uint8_t* s) { s[13] = 3; }},
        {"no reserved sector", [](uint8_t* s) { s[14] = s[15] = 0; }},
        {"no FAT", [](uint8_t* s) { s[16] = 0; }},
        {"no root entries", [](uint8_t* s) { s[17] = s[18] = 0; }},
        {"no FAT sectors", [](uint8_t* s) { s[22] = s[23] = 0; }},
        {"areas past the end",
         [](uint8_t* s) {
             s[22] = 0xFF;
             s[23] = 0x05;
         }},
        {"no total", [](uint8_t* s) { s[19] = s[20] = 0; }},
        {"total past the disk", [](uint8_t* s) { s[19] = 0x41, s[20] = 0x0B; }},
        {"32-bit total past the disk",
         [](uint8_t* s) {
             s[19] = s[20] = 0;
             s[32] = s[33] = s[34] = s[35] = 0xFF;
         }},
        {"FAT32 layout with few clusters",
         [](uint8_t* s) {
             s[17] = s[18] = 0;
             s[22] = s[23] = 0;
             s[36] = 9;
             s[44] = 2;
         }},
        {"FAT32 FATs wrapping around",
         [](uint8_t* s) {
             s[17] = s[18] = 0;
             s[22] = s[23] = 0;
             s[16] = 2;
             s[36] = s[37] = s[38] = 0xFF;
             s[39] = 0x7F;
             s[44] = 2;
         }},
    };
    fat::Bpb b;
    ASSERT_TRUE(fat::standard_format(2880, b));
    uint8_t good[512];
    fat::make_boot_sector(b, good);
    for (const Case& c : cases) {
        fat::MemoryDisk disk(2880);
        std::memcpy(disk.bytes().data(), good, 512);
        c.patch(disk.bytes().data());
        // Every cluster in use, as in the reported overflow.
        std::memset(disk.bytes().data() + 512, 0xFF, 2 * 512);
        FatVolume v(disk);
        EXPECT_EQ(v.mount(), critical(dosfs::C_GENERAL)) << c.what;
        fat::Bpb parsed;
        EXPECT_FALSE(fat::parse_boot_sector(disk.bytes().data(), parsed) && fat::fits_device(parsed, 2880)) << c.what;
    }
}

// The FAT's last byte exactly: 682 clusters fit 2 sectors when even, not when odd.
TEST(FatKinds, FatJustLargeEnoughIsUsedToItsLastEntry) {
    fat::Bpb b;
    ASSERT_TRUE(fat::standard_format(2880, b));
    b.sectors_per_fat = 2;
    b.total_sectors = 1 + 4 + 14 + 680;  // 680 clusters: entries 0..681 need 1023 bytes
    uint8_t s[512];
    fat::make_boot_sector(b, s);
    fat::MemoryDisk disk(b.total_sectors);
    std::memcpy(disk.bytes().data(), s, 512);
    FatVolume v(disk);
    ASSERT_EQ(v.mount(), 0);
    ASSERT_EQ(v.bpb().clusters(), 680u);
    std::string data = pattern(680 * 512, 5);
    ASSERT_EQ(v.write_file({"ALL.DAT"}, data), 0);
    EXPECT_EQ(v.write_file({"MORE.DAT"}, "x"), dosfs::E_DISK_FULL);
    FatVolume again(disk);
    ASSERT_EQ(again.mount(), 0);
    std::string got;
    ASSERT_EQ(again.read_file({"ALL.DAT"}, got), 0);
    EXPECT_TRUE(got == data);
}

// Directories whose chains loop or leave the volume give errors, not hangs.
TEST(FatKinds, DamagedDirectoryChainsAreErrors) {
    struct Case {
        const char* what;
        uint32_t value;  // what the FAT says after the directory's first cluster
    } cases[] = {{"loops to itself", 0}, {"past the end", 0x0FFFFF00}, {"free", 1}};
    for (const Case& c : cases) {
        TempDir dir;
        std::string img = dir / "vol.img";
        ASSERT_EQ(run("truncate -s 64M '" + img + "' && mkfs.fat -F 32 -s 1 '" + img + "' >/dev/null").status, 0);
        uint32_t first;
        {
            auto disk = open_image(img);
            FatVolume v(*disk);
            ASSERT_EQ(v.mount(), 0);
            ASSERT_EQ(v.make_dir({"D"}), 0);
            uint8_t e[32];
            ASSERT_EQ(v.root_entry(0, e), 0);
            first = e[26] | e[27] << 8 | uint32_t(e[20] | e[21] << 8) << 16;
            // Point the directory's cluster at: itself, far away, or nothing.
            fat::FatTable t;
            ASSERT_EQ(t.load(*disk, v.bpb()), 0);
            t.set(first, c.value == 0 ? first : c.value == 1 ? 0 : c.value);
            ASSERT_EQ(t.flush(*disk), 0);
        }
        auto disk = open_image(img);
        FatVolume v(*disk);
        ASSERT_EQ(v.mount(), 0);
        std::vector<dosfs::DirEntry> entries;
        EXPECT_EQ(v.list({"D"}, entries), dosfs::DEVICE_ERROR) << c.what;
        EXPECT_EQ(v.write_file({"D", "X.TXT"}, "x"), dosfs::DEVICE_ERROR) << c.what;
    }
}

// A deleted file takes its own long-name entries along (those carrying its
// checksum), never another file's or an orphan's.
TEST(FatKinds, OnlyTheFilesOwnLongNameEntriesAreDeleted) {
    fat::MemoryDisk disk;
    ASSERT_EQ(fat::format_volume(disk, {}), 0);
    FatVolume v(disk);
    ASSERT_EQ(v.mount(), 0);
    for (const char* name : {"X.TXT", "Y.TXT", "Z.TXT", "B.TXT"}) ASSERT_EQ(v.write_file({name}, name), 0);
    uint8_t* root = disk.bytes().data() + v.bpb().root_start() * 512;
    auto long_entry = [&](std::size_t slot, uint8_t order, uint8_t sum) {
        uint8_t* e = root + slot * 32;
        std::memset(e, 0xFF, 32);
        e[0] = order;
        e[11] = 0x0F;
        e[12] = 0;
        e[13] = sum;
        e[26] = e[27] = 0;
    };
    const uint8_t b_sum = fat::long_name_checksum(reinterpret_cast<const uint8_t*>("B       TXT"));
    // Slots 0..2 (X, Y and Z give their places): an orphan, then B's long
    // name in two parts.
    long_entry(0, 0x41, uint8_t(b_sum + 1));
    long_entry(1, 0x42, b_sum);
    long_entry(2, 0x01, b_sum);
    FatVolume again(disk);
    ASSERT_EQ(again.mount(), 0);
    ASSERT_EQ(again.remove_file({"B.TXT"}), 0);
    EXPECT_EQ(root[0], 0x41);  // the orphan stays
    EXPECT_EQ(root[32], 0xE5);
    EXPECT_EQ(root[64], 0xE5);
    EXPECT_EQ(root[96], 0xE5);
}

dosfs::LocalTime pinned() {
    dosfs::LocalTime t;
    t.year = 2024;
    t.month = 2;
    t.day = 29;
    t.hour = 13;
    t.minute = 45;
    t.second = 37;
    t.hundredths = 25;
    return t;
}

TEST(FatKinds, NewFilesAreStampedFromTheClock) {
    dosfs::set_clock(pinned);
    fat::MemoryDisk disk;
    ASSERT_EQ(fat::format_volume(disk, {}), 0);
    FatVolume v(disk);
    ASSERT_EQ(v.mount(), 0);
    ASSERT_EQ(v.write_file({"T.TXT"}, "t"), 0);
    dosfs::set_clock(nullptr);
    uint8_t e[32];
    ASSERT_EQ(v.root_entry(0, e), 0);
    unsigned date = (2024 - 1980) << 9 | 2 << 5 | 29, time = 13 << 11 | 45 << 5 | 37 / 2;
    EXPECT_EQ(e[22] | e[23] << 8, time);
    EXPECT_EQ(e[24] | e[25] << 8, date);
    EXPECT_EQ(e[14] | e[15] << 8, time);
    EXPECT_EQ(e[16] | e[17] << 8, date);
    EXPECT_EQ(e[18] | e[19] << 8, date);
    EXPECT_EQ(e[13], 125);  // the odd second and the hundredths
}

// Seconds since 1970 (UTC) as a DOS date: leap days, century years, and
// moments DOS cannot stamp held at the ends of its range.
TEST(FatKinds, SecondsSince1970AreACalendarMoment) {
    struct Case {
        long long seconds;
        int year, month, day, hour, minute, second;
    };
    const Case cases[] = {
        {-1, 1980, 1, 1, 0, 0, 0},
        {0, 1980, 1, 1, 0, 0, 0},
        {315532799, 1980, 1, 1, 0, 0, 0},
        {315532800, 1980, 1, 1, 0, 0, 0},
        {315532801, 1980, 1, 1, 0, 0, 1},
        {946684799, 1999, 12, 31, 23, 59, 59},
        {951782400, 2000, 2, 29, 0, 0, 0},
        {1234567890, 2009, 2, 13, 23, 31, 30},
        {1709214337, 2024, 2, 29, 13, 45, 37},
        {4107542399, 2100, 2, 28, 23, 59, 59},
        {4107542400, 2100, 3, 1, 0, 0, 0},
        {4354819199, 2107, 12, 31, 23, 59, 59},
        {4354819200, 2107, 12, 31, 23, 59, 59},
        {99999999999999, 2107, 12, 31, 23, 59, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        dosfs::LocalTime t = dosfs::utc_time(c.seconds);
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
        EXPECT_EQ(t.hundredths, 0);
    }
}

// A pinned moment holds for every stamp and serial number until the clock
// is set again; the serial follows the moment.
TEST(FatKinds, FixedTimeStampsEveryFileAlike) {
    dosfs::set_fixed_time(dosfs::utc_time(1709214337));
    uint32_t serial = fat::serial_from_clock();
    fat::MemoryDisk disk;
    ASSERT_EQ(fat::format_volume(disk, {}), 0);
    FatVolume v(disk);
    ASSERT_EQ(v.mount(), 0);
    ASSERT_EQ(v.write_file({"A.TXT"}, "a"), 0);
    ASSERT_EQ(v.write_file({"B.TXT"}, "b"), 0);
    EXPECT_EQ(fat::serial_from_clock(), serial);
    dosfs::set_fixed_time(dosfs::utc_time(1709214338));
    uint32_t next = fat::serial_from_clock();
    dosfs::set_clock(nullptr);
    EXPECT_NE(next, serial);
    uint8_t a[32], b[32];
    ASSERT_EQ(v.root_entry(0, a), 0);
    ASSERT_EQ(v.root_entry(1, b), 0);
    EXPECT_EQ(0, std::memcmp(a + 13, b + 13, 7));  // creation and access
    EXPECT_EQ(0, std::memcmp(a + 22, b + 22, 4));  // last write
    unsigned date = (2024 - 1980) << 9 | 2 << 5 | 29, time = 13 << 11 | 45 << 5 | 37 / 2;
    EXPECT_EQ(a[22] | a[23] << 8, time);
    EXPECT_EQ(a[24] | a[25] << 8, date);
    EXPECT_EQ(a[13], 100);  // the odd second, no hundredths
}

}  // namespace
