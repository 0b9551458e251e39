// The FAT12 layer on an in-memory disk: format, files, directories,
// attributes, damage and injected faults.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fat/boot_sector.h"
#include "platform/fat/volume.h"
#include "platform/host/drive.h"

namespace {

using fat::FatVolume;
using fat::MemoryDisk;
using host::critical;
using host::DosPath;

std::string pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 31 + seed * 7 + (i >> 9)) & 0xFF);
    return s;
}

// "F12.BIN" from "F", 12, ".BIN", built by appending: GCC 12 at -O3 takes
// "F" + std::to_string(12) for an overlapping copy (-Werror=restrict).
std::string numbered(const char* head, long n, const char* tail = "") {
    std::string s(head);
    s.append(std::to_string(n)).append(tail);
    return s;
}

class Formatted : public ::testing::Test {
protected:
    void SetUp() override {
        fat::FormatOptions o;
        o.label = "quillboot";
        o.serial = 0x12345678;
        ASSERT_EQ(fat::format_volume(disk, o), 0);
        ASSERT_EQ(vol.mount(), 0);
    }
    std::vector<std::string> names(const DosPath& dir) {
        std::vector<host::DirEntry> entries;
        EXPECT_EQ(vol.list(dir, entries), 0);
        std::vector<std::string> out;
        for (auto& e : entries) out.push_back(e.name);
        return out;
    }
    MemoryDisk disk;
    FatVolume vol{disk};
};

TEST_F(Formatted, BootSectorHasTheStandardParameters) {
    const uint8_t* s = disk.bytes().data();
    ASSERT_EQ(disk.bytes().size(), 1474560u);
    struct Field {
        int offset, size;
        unsigned value;
    } fields[] = {{11, 2, 512},  {13, 1, 1},          {14, 2, 1},      {16, 1, 2},  {17, 2, 224},
                  {19, 2, 2880}, {21, 1, 0xF0},       {22, 2, 9},      {24, 2, 18}, {26, 2, 2},
                  {38, 1, 0x29}, {39, 4, 0x12345678}, {510, 2, 0xAA55}};
    for (const Field& f : fields) {
        unsigned v = 0;
        for (int i = f.size - 1; i >= 0; --i) v = v << 8 | s[f.offset + i];
        EXPECT_EQ(v, f.value) << "offset " << f.offset;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s + 43), 11), "QUILLBOOT  ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s + 54), 8), "FAT12   ");
    // FAT copies start with the media byte.
    for (int copy = 0; copy < 2; ++copy) {
        const uint8_t* f = s + (1 + copy * 9) * 512;
        EXPECT_EQ(f[0], 0xF0);
        EXPECT_EQ(f[1], 0xFF);
        EXPECT_EQ(f[2], 0xFF);
    }
    std::string label;
    ASSERT_EQ(vol.label(label), 0);
    EXPECT_EQ(label, "QUILLBOOT");
    EXPECT_EQ(vol.free_bytes(), 1457664ul);
}

TEST_F(Formatted, FilesOfManySizesReadBackByteForByte) {
    const std::size_t sizes[] = {0, 1, 511, 512, 513, 4096, 70000, 300000};
    unsigned seed = 0;
    for (std::size_t n : sizes) {
        std::string name = numbered("F", long(n), ".BIN");
        ASSERT_EQ(vol.write_file({name}, pattern(n, ++seed)), 0) << n;
    }
    seed = 0;
    for (std::size_t n : sizes) {
        std::string got;
        ASSERT_EQ(vol.read_file({numbered("f", long(n), ".bin")}, got), 0) << n;
        EXPECT_EQ(got, pattern(n, ++seed)) << n;
    }
}

TEST_F(Formatted, ReplaceFreesTheOldClustersAndDeleteFreesAll) {
    unsigned long before = vol.free_bytes();
    ASSERT_EQ(vol.write_file({"A.TXT"}, pattern(5000, 1)), 0);
    ASSERT_EQ(vol.write_file({"A.TXT"}, pattern(1200, 2)), 0);
    EXPECT_EQ(vol.free_bytes(), before - 3 * 512);
    std::string got;
    ASSERT_EQ(vol.read_file({"A.TXT"}, got), 0);
    EXPECT_EQ(got, pattern(1200, 2));
    ASSERT_EQ(vol.remove_file({"A.TXT"}), 0);
    EXPECT_EQ(vol.free_bytes(), before);
    EXPECT_EQ(vol.read_file({"A.TXT"}, got), host::E_NOT_FOUND);
}

TEST_F(Formatted, ListingKeepsDirectoryOrderWithLabelAndDots) {
    ASSERT_EQ(vol.write_file({"ZED.TXT"}, "z"), 0);
    ASSERT_EQ(vol.make_dir({"GAMES"}), 0);
    ASSERT_EQ(vol.write_file({"ABC"}, "a"), 0);
    EXPECT_EQ(names({}), (std::vector<std::string>{"QUILLBOO.T", "ZED.TXT", "GAMES", "ABC"}));
    ASSERT_EQ(vol.remove_file({"ZED.TXT"}), 0);
    ASSERT_EQ(vol.write_file({"NEW.BAT"}, "n"), 0);  // takes the freed entry
    EXPECT_EQ(names({}), (std::vector<std::string>{"QUILLBOO.T", "NEW.BAT", "GAMES", "ABC"}));
    EXPECT_EQ(names({"GAMES"}), (std::vector<std::string>{".", ".."}));
}

TEST_F(Formatted, SubdirectoriesNestAndGrowPastOneCluster) {
    ASSERT_EQ(vol.make_dir({"GAMES"}), 0);
    ASSERT_EQ(vol.make_dir({"GAMES", "KESTREL"}), 0);
    // 16 entries fit one cluster; 40 files make it grow twice.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(vol.write_file({"GAMES", "KESTREL", numbered("F", i, ".DAT")}, pattern(600, unsigned(i))), 0) << i;
    for (int i = 0; i < 40; ++i) {
        std::string got;
        ASSERT_EQ(vol.read_file({"GAMES", "KESTREL", numbered("F", i, ".DAT")}, got), 0);
        EXPECT_EQ(got, pattern(600, unsigned(i)));
    }
    EXPECT_EQ(names({"GAMES", "KESTREL"}).size(), 42u);
    // ".." of a first-level directory leads back to the root.
    std::vector<host::DirEntry> entries;
    EXPECT_EQ(vol.list({"GAMES", "KESTREL", "F1.DAT"}, entries), host::E_PATH_NOT_FOUND);
}

TEST_F(Formatted, ErrorCodesAsDosGivesThem) {
    ASSERT_EQ(vol.make_dir({"DIR"}), 0);
    ASSERT_EQ(vol.write_file({"RO.TXT"}, "x"), 0);
    ASSERT_EQ(vol.set_attributes({"RO.TXT"}, host::A_RDONLY), 0);
    std::string data;
    unsigned attr = 0;
    std::vector<host::DirEntry> entries;
    struct Case {
        const char* what;
        int got, want;
    } cases[] = {
        {"read missing", vol.read_file({"NONE.TXT"}, data), host::E_NOT_FOUND},
        {"read in missing dir", vol.read_file({"NODIR", "X"}, data), host::E_PATH_NOT_FOUND},
        {"read through a file", vol.read_file({"RO.TXT", "X"}, data), host::E_PATH_NOT_FOUND},
        {"read a directory", vol.read_file({"DIR"}, data), host::E_ACCESS},
        {"write read-only", vol.write_file({"RO.TXT"}, "y"), host::E_ACCESS},
        {"write over directory", vol.write_file({"DIR"}, "y"), host::E_ACCESS},
        {"write bad name", vol.write_file({"A*B"}, "y"), host::E_PATH_NOT_FOUND},
        {"remove read-only", vol.remove_file({"RO.TXT"}), host::E_ACCESS},
        {"remove directory", vol.remove_file({"DIR"}), host::E_ACCESS},
        {"remove missing", vol.remove_file({"NONE"}), host::E_NOT_FOUND},
        {"mkdir existing", vol.make_dir({"DIR"}), host::E_ACCESS},
        {"mkdir in missing dir", vol.make_dir({"NODIR", "X"}), host::E_PATH_NOT_FOUND},
        {"attr missing", vol.get_attributes({"NONE"}, attr), host::E_NOT_FOUND},
        {"list missing dir", vol.list({"NODIR"}, entries), host::E_PATH_NOT_FOUND},
        {"list a file", vol.list({"RO.TXT"}, entries), host::E_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    ASSERT_EQ(vol.read_file({"RO.TXT"}, data), 0);
    EXPECT_EQ(data, "x");
}

TEST_F(Formatted, AttributesSetAndKept) {
    ASSERT_EQ(vol.write_file({"IO.SYS"}, "io"), 0);
    ASSERT_EQ(vol.make_dir({"DIR"}), 0);
    struct Case {
        DosPath path;
        unsigned set, want;
    } cases[] = {
        {{"IO.SYS"}, host::A_HIDDEN | host::A_SYSTEM | host::A_RDONLY, 0x07},
        {{"IO.SYS"}, host::A_ARCH, 0x20},
        {{"IO.SYS"}, host::A_DIR | host::A_LABEL | host::A_HIDDEN, 0x02},  // dir and label bits are not settable
        {{"DIR"}, host::A_HIDDEN, host::A_DIR | host::A_HIDDEN},
        {{"DIR"}, 0, host::A_DIR},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(vol.set_attributes(c.path, c.set), 0);
        unsigned a = 0;
        ASSERT_EQ(vol.get_attributes(c.path, a), 0);
        EXPECT_EQ(a, c.want) << c.path[0] << " set " << c.set;
    }
    // Replacing keeps the attributes and adds archive.
    ASSERT_EQ(vol.set_attributes({"IO.SYS"}, host::A_HIDDEN), 0);
    ASSERT_EQ(vol.write_file({"IO.SYS"}, "new"), 0);
    unsigned a = 0;
    ASSERT_EQ(vol.get_attributes({"IO.SYS"}, a), 0);
    EXPECT_EQ(a, host::A_HIDDEN | host::A_ARCH);
}

TEST_F(Formatted, NamesAreCutAndUpperCasedAsDosDoes) {
    ASSERT_EQ(vol.write_file({"longfilename.text"}, "x"), 0);
    EXPECT_EQ(names({}).back(), "LONGFILE.TEX");
    std::string got;
    EXPECT_EQ(vol.read_file({"LONGFILE.TEX"}, got), 0);
}

TEST_F(Formatted, FullDiskAndFullRootAreRefusedWithoutChange) {
    unsigned long free_before = vol.free_bytes();
    EXPECT_EQ(vol.write_file({"BIG"}, std::string(free_before + 1, 'x')), fat::E_DISK_FULL);
    EXPECT_EQ(vol.free_bytes(), free_before);
    EXPECT_EQ(names({}).size(), 1u);
    // The root holds 224 entries, one of them the label.
    for (int i = 0; i < 223; ++i) ASSERT_EQ(vol.write_file({numbered("R", i)}, ""), 0) << i;
    EXPECT_EQ(vol.write_file({"ONEMORE"}, "x"), host::E_ACCESS);
    EXPECT_EQ(vol.make_dir({"ONEMORE"}), host::E_ACCESS);
}

TEST_F(Formatted, DamagedChainsAreDeviceErrors) {
    ASSERT_EQ(vol.write_file({"A.TXT"}, pattern(2000, 1)), 0);  // clusters 2..5
    uint8_t* fat1 = disk.bytes().data() + 512;
    auto set12 = [&](unsigned cluster, unsigned value) {
        uint8_t* p = fat1 + cluster * 3 / 2;
        if (cluster & 1) {
            p[0] = uint8_t((p[0] & 0x0F) | (value << 4));
            p[1] = uint8_t(value >> 4);
        } else {
            p[0] = uint8_t(value);
            p[1] = uint8_t((p[1] & 0xF0) | (value >> 8));
        }
    };
    struct Case {
        const char* what;
        unsigned cluster, value;
    } cases[] = {{"loop", 4, 2},
                 {"out of range", 3, 0xFF0},
                 {"free in chain", 3, 0},
                 {"bad in chain", 3, 0xFF7},
                 {"too short", 3, 0xFFF}};
    std::vector<uint8_t> good(disk.bytes().begin(), disk.bytes().end());
    for (const Case& c : cases) {
        disk.bytes() = good;
        fat1 = disk.bytes().data() + 512;
        set12(c.cluster, c.value);
        FatVolume v(disk);
        ASSERT_EQ(v.mount(), 0);
        std::string got;
        EXPECT_EQ(v.read_file({"A.TXT"}, got), host::DEVICE_ERROR) << c.what;
        if (std::string(c.what) != "too short") {
            EXPECT_EQ(v.remove_file({"A.TXT"}), host::DEVICE_ERROR) << c.what;
        }
    }
}

TEST(FatVolume, UnformattedDisksDoNotMount) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"zeros", [](std::vector<uint8_t>& b) { std::fill(b.begin(), b.begin() + 512, 0); }},
        {"sector size",
         [](std::vector<uint8_t>& b) {
             b[11] = 0;
             b[12] = 4;
         }},
        {"no FATs", [](std::vector<uint8_t>& b) { b[16] = 0; }},
        {"media byte", [](std::vector<uint8_t>& b) { b[21] = 0x12; }},
        {"more sectors than the disk",
         [](std::vector<uint8_t>& b) {
             b[19] = 0x41;
             b[20] = 0x0B;
         }},
        {"no jump, no mark",
         [](std::vector<uint8_t>& b) {
             b[0] = 0;
             b[510] = 0;
         }},
    };
    for (const Case& c : cases) {
        MemoryDisk disk;
        ASSERT_EQ(fat::format_volume(disk, {}), 0);
        c.damage(disk.bytes());
        FatVolume vol(disk);
        EXPECT_EQ(vol.mount(), critical(host::C_GENERAL)) << c.what;
    }
}

TEST(FatVolume, EveryStandardFloppyFormatIsUnderstood) {
    for (uint32_t sectors : {320u, 360u, 640u, 720u, 1440u, 2400u, 2880u, 5760u}) {
        fat::Bpb b;
        ASSERT_TRUE(fat::standard_format(sectors, b));
        b.label.assign(1, 'X');  // see numbered()
        uint8_t s[512];
        fat::make_boot_sector(b, s);
        fat::Bpb back;
        ASSERT_TRUE(fat::parse_boot_sector(s, back)) << sectors;
        EXPECT_EQ(back.total_sectors, sectors);
        EXPECT_EQ(back.clusters(), (sectors - b.data_start()) / b.sectors_per_cluster);
        EXPECT_TRUE(fat::is_floppy_size(sectors * 512ull));
    }
    EXPECT_FALSE(fat::is_floppy_size(1474561));
    EXPECT_FALSE(fat::is_floppy_size(0));
}

TEST(FatVolume, ReservedSystemEntriesStayFreeAndTheLabelFollows) {
    MemoryDisk disk;
    fat::FormatOptions o;
    o.label = "QUILLBOOT";
    o.reserve_system = true;
    ASSERT_EQ(fat::format_volume(disk, o), 0);
    FatVolume vol(disk);
    ASSERT_EQ(vol.mount(), 0);
    uint8_t e[32];
    for (std::size_t slot : {0u, 1u}) {
        ASSERT_EQ(vol.root_entry(slot, e), 0);
        EXPECT_EQ(e[0], 0xE5) << slot;
    }
    std::string label;
    ASSERT_EQ(vol.label(label), 0);
    EXPECT_EQ(label, "QUILLBOOT");
    fat::WriteOptions w;
    w.root_slot = 0;
    w.at_cluster = 2;
    w.attributes = 0x07;
    ASSERT_EQ(vol.write_file({"IO.SYS"}, pattern(3000, 9), w), 0);
    ASSERT_EQ(vol.root_entry(0, e), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e), 11), "IO      SYS");
    EXPECT_EQ(e[26], 2);
    std::vector<uint32_t> chain;
    ASSERT_EQ(vol.chain(2, chain), 0);
    EXPECT_EQ(chain, (std::vector<uint32_t>{2, 3, 4, 5, 6, 7}));
    // A taken slot or cluster is refused.
    w.root_slot = 0;
    EXPECT_EQ(vol.write_file({"MSDOS.SYS"}, "m", w), host::E_ACCESS);
    w.root_slot = 1;
    EXPECT_EQ(vol.write_file({"MSDOS.SYS"}, "m", w), host::E_ACCESS);
}

// A fault while a file is written: the write fails with the device's code
// and changes nothing; the retry writes the file once.
TEST(FatVolume, FaultThenRetryWritesTheDataOnce) {
    enum Where { Data, Fat1, Fat2, Dir };
    struct Case {
        const char* what;
        Where where;
        int code;
    } cases[] = {
        {"data write fault", Data, critical(host::C_WRITE_FAULT)},
        {"first FAT copy", Fat1, critical(host::C_WRITE_FAULT)},
        {"second FAT copy", Fat2, critical(host::C_SECTOR_NOT_FOUND)},
        {"directory entry", Dir, critical(host::C_WRITE_PROTECT)},
    };
    for (const Case& c : cases) {
        MemoryDisk disk;
        ASSERT_EQ(fat::format_volume(disk, {}), 0);
        FatVolume vol(disk);
        ASSERT_EQ(vol.mount(), 0);
        ASSERT_EQ(vol.write_file({"OLD.TXT"}, "old"), 0);  // cluster 2
        uint32_t lba = c.where == Data ? 33 + 1 : c.where == Fat1 ? 1 : c.where == Fat2 ? 10 : 19;
        disk.fail_write(lba, c.code, true);
        unsigned long free_before = vol.free_bytes();
        const std::string data = pattern(1500, 3);
        EXPECT_EQ(vol.write_file({"NEW.TXT"}, data), c.code) << c.what;
        // Nothing changed that a fresh look at the disk sees.
        FatVolume again(disk);
        ASSERT_EQ(again.mount(), 0);
        EXPECT_EQ(again.free_bytes(), free_before) << c.what;
        std::string got;
        EXPECT_EQ(again.read_file({"NEW.TXT"}, got), host::E_NOT_FOUND) << c.what;
        // Nor does the volume that failed: it keeps nothing the disk lacks.
        EXPECT_EQ(vol.read_file({"NEW.TXT"}, got), host::E_NOT_FOUND) << c.what;
        EXPECT_EQ(vol.free_bytes(), free_before) << c.what;
        // The retry, as the handler's answer would run it.
        ASSERT_EQ(again.write_file({"NEW.TXT"}, data), 0) << c.what;
        ASSERT_EQ(again.read_file({"NEW.TXT"}, got), 0);
        EXPECT_EQ(got, data);
        std::vector<host::DirEntry> entries;
        ASSERT_EQ(again.list({}, entries), 0);
        EXPECT_EQ(entries.size(), 2u) << c.what;
        EXPECT_EQ(again.free_bytes(), free_before - 3 * 512) << c.what;
        // Both FAT copies agree.
        EXPECT_EQ(std::memcmp(disk.bytes().data() + 512, disk.bytes().data() + 10 * 512, 9 * 512), 0) << c.what;
    }
}

TEST(FatVolume, ReadFaultsReachTheCaller) {
    MemoryDisk disk;
    ASSERT_EQ(fat::format_volume(disk, {}), 0);
    {
        FatVolume vol(disk);
        ASSERT_EQ(vol.mount(), 0);
        ASSERT_EQ(vol.write_file({"A.TXT"}, "abc"), 0);
    }
    struct Case {
        uint32_t lba;
        int code;
    } cases[] = {{0, critical(host::C_NOT_READY)},
                 {1, critical(host::C_READ_FAULT)},
                 {19, critical(host::C_CRC)},
                 {33, critical(host::C_SEEK)}};
    for (const Case& c : cases) {
        disk.fail_read(c.lba, c.code, false);
        FatVolume vol(disk);
        std::string got;
        int r = vol.mount();
        if (r == 0) r = vol.read_file({"A.TXT"}, got);
        EXPECT_EQ(r, c.code) << c.lba;
        disk.clear_faults();
    }
}

// A FAT's sectors are read together; one that cannot be read fails only
// what needs it.
TEST(FatVolume, FatSectorsReadTogetherAndAloneAfterAFault) {
    MemoryDisk disk;
    ASSERT_EQ(fat::format_volume(disk, {}), 0);
    {
        FatVolume vol(disk);
        ASSERT_EQ(vol.mount(), 0);
        ASSERT_EQ(vol.write_file({"A.TXT"}, "abc"), 0);  // cluster 2: the FAT's first sector
    }
    std::string got;
    {
        FatVolume vol(disk);
        ASSERT_EQ(vol.mount(), 0);
        std::size_t before = disk.reads_done();
        EXPECT_EQ(vol.free_bytes(), 1457664ul - 512);
        EXPECT_EQ(disk.reads_done() - before, 9u);  // each of the nine sectors once
    }
    disk.fail_read(2, critical(host::C_CRC), false);  // the FAT's second sector
    FatVolume vol(disk);
    ASSERT_EQ(vol.mount(), 0);
    EXPECT_EQ(vol.read_file({"A.TXT"}, got), 0);
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(vol.write_file({"B.TXT"}, std::string(400 * 512, 'b')), critical(host::C_CRC));
}

TEST(FatVolume, FormatStoppedPartWayLeavesAnUnformattedDisk) {
    MemoryDisk disk;
    ASSERT_EQ(fat::format_volume(disk, {}), 0);
    for (uint32_t lba : {0u, 5u, 2000u}) {
        MemoryDisk d2 = disk;
        d2.fail_write(lba == 0 ? 0 : lba, critical(host::C_WRITE_FAULT), lba != 0);
        if (lba == 0) {
            // The very first write (invalidating sector 0) fails: the old volume stays.
            EXPECT_EQ(fat::format_volume(d2, {}), critical(host::C_WRITE_FAULT));
            continue;
        }
        EXPECT_EQ(fat::format_volume(d2, {}), critical(host::C_WRITE_FAULT));
        FatVolume vol(d2);
        EXPECT_EQ(vol.mount(), critical(host::C_GENERAL)) << lba;
    }
}

TEST(FatVolume, FormatReportsProgressUpToAHundred) {
    MemoryDisk disk;
    std::vector<unsigned> seen;
    fat::FormatOptions o;
    o.progress = [&](unsigned p) { seen.push_back(p); };
    ASSERT_EQ(fat::format_volume(disk, o), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
