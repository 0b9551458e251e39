// The containers under drive C:: the MBR and its extended chain, the
// choice of the volume, the partition window's bounds and dynamic VHDs
// (made by qemu-img, checked again by it after this code wrote them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/disk/devices.h"
#include "platform/disk/image.h"
#include "platform/disk/mbr.h"
#include "platform/dos_types.h"
#include "testutil.h"

namespace {

using disk::Partition;

// 2 MB of 512-byte sectors. The tables below are laid out against this size: a start or count that
// runs beyond 4096 is meant to lie past the disk.
constexpr uint32_t SECTORS = 4096;

void put32(uint8_t* p, uint32_t v) {
    // Partition tables are little-endian, so the lowest byte goes first: 1000 (3E8h) is stored as
    // E8 03 00 00.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// One table entry of a partition record at `sector`.
struct Rec {
    // 0 for the MBR itself; another number places a record of the extended chain there.
    uint32_t sector;
    int slot;
    uint8_t flag, type;
    // Stored as given, so the caller writes what a real table holds: absolute in sector 0,
    // relative to the record for a logical partition, relative to the extended partition for a
    // link.
    uint32_t start, count;
};

// Entries that name the same sector share one table. A sector gets its 55AA mark only when a
// record names it, so an empty list yields a disk of zeros with no table at all.
std::vector<uint8_t> disk_with(const std::vector<Rec>& recs, uint32_t sectors = SECTORS) {
    std::vector<uint8_t> d(std::size_t(sectors) * 512, 0);
    for (const Rec& r : recs) {
        uint8_t* s = d.data() + std::size_t(r.sector) * 512;
        // Four 16-byte entries start at 1BEh. Slot 3 begins at 1EEh and ends at 1FDh, right before
        // the mark at 510.
        uint8_t* e = s + 0x1BE + 16 * r.slot;
        // The CHS bytes, 1 to 3 and 5 to 7 of the entry, stay zero; the expected results rest on
        // the LBA fields alone.
        e[0] = r.flag;
        e[4] = r.type;
        put32(e + 8, r.start);
        put32(e + 12, r.count);
        s[510] = 0x55;
        s[511] = 0xAA;
    }
    return d;
}

// The fields of a FAT boot sector a first look checks.
void put_fat_boot(std::vector<uint8_t>& d, uint64_t sector) {
    // Only the jump, the BPB fields set here and the mark are written. The table area from 1BEh is
    // left alone, so sector 0 can be a boot sector and carry a partition table at once, which the
    // stale boot sector cases need.
    uint8_t* s = d.data() + sector * 512;
    s[0] = 0xEB, s[1] = 0x3C, s[2] = 0x90;
    // Bytes 11 and 12 are 0200h little-endian, 512 bytes a sector. Then come 4 sectors a cluster,
    // 1 reserved sector, 2 FATs and media byte F8h for a hard disk.
    s[11] = 0x00, s[12] = 0x02, s[13] = 4, s[14] = 1, s[16] = 2, s[21] = 0xF8;
    s[510] = 0x55, s[511] = 0xAA;
}

struct Summary {
    unsigned number, type;
    bool active;
    uint64_t start, sectors;
    // Lets gtest compare whole vectors, so a missing, extra or misplaced partition fails as surely
    // as a wrong field.
    bool operator==(const Summary&) const = default;
};

std::vector<Summary> partitions_of(std::vector<uint8_t> bytes) {
    disk::MemoryStore store(std::move(bytes));
    disk::RawDevice dev(store, 0, uint32_t(store.size() / 512));
    std::vector<Partition> parts;
    // Success is expected for every table here, the disk without a mark included: that one gives
    // an empty list and no error.
    EXPECT_EQ(disk::read_partitions(dev, parts), 0);
    std::vector<Summary> out;
    for (const Partition& p : parts) out.push_back({p.number, p.type, p.active, p.start, p.sectors});
    return out;
}

TEST(Mbr, PrimaryAndLogicalPartitions) {
    struct Case {
        const char* name;
        std::vector<Rec> recs;
        std::vector<Summary> want;
    };
    // Logical partitions are numbered from 5 however few primaries there are. In the second case
    // the link 500 counts from the extended partition at 1000 and leads to the record at 1500,
    // whose partition at 63 starts at 1563. The record that links to itself sits at 1001 and its
    // link of 1 gives 1000 + 1 = 1001 again, so the walk must stop at a record it has already
    // seen.
    const std::vector<Case> cases = {
        {"primaries in slot order, empty slots left out",
         {{0, 0, 0x00, 0x83, 100, 50}, {0, 2, 0x80, 0x06, 200, 300}},
         {{1, 0x83, false, 100, 50}, {3, 0x06, true, 200, 300}}},
        {"logical partitions relative to their record, links relative to the extended one",
         {{0, 0, 0x80, 0x0B, 64, 900},
          {0, 1, 0, 0x0F, 1000, 2000},
          {1000, 0, 0, 0x06, 63, 400},
          {1000, 1, 0, 0x05, 500, 600},
          {1500, 0, 0, 0x01, 63, 300}},
         {{1, 0x0B, true, 64, 900},
          {2, 0x0F, false, 1000, 2000},
          {5, 0x06, false, 1063, 400},
          {6, 0x01, false, 1563, 300}}},
        {"a chain that links back to its start ends there",
         {{0, 0, 0, 0x05, 1000, 2000},
          {1000, 0, 0, 0x06, 63, 100},
          {1000, 1, 0, 0x05, 500, 100},
          {1500, 0, 0, 0x04, 63, 100},
          {1500, 1, 0, 0x05, 0x0, 100}},
         {{1, 0x05, false, 1000, 2000}, {5, 0x06, false, 1063, 100}, {6, 0x04, false, 1563, 100}}},
        {"a record that links to itself",
         {{0, 0, 0, 0x85, 1000, 2000},
          {1000, 0, 0, 0x06, 63, 100},
          {1000, 1, 0, 0x05, 1, 100},
          {1001, 0, 0, 0x0E, 10, 20},
          {1001, 1, 0, 0x05, 1, 100}},
         {{1, 0x85, false, 1000, 2000}, {5, 0x06, false, 1063, 100}, {6, 0x0E, false, 1011, 20}}},
        {"a link past the extended partition and past the disk is not followed",
         {{0, 0, 0, 0x05, 1000, 100}, {1000, 0, 0, 0x06, 1, 50}, {1000, 1, 0, 0x05, 3000000, 10}},
         {{1, 0x05, false, 1000, 100}, {5, 0x06, false, 1001, 50}}},
        {"a partition past the disk is listed as it is",
         {{0, 0, 0x80, 0x06, 100, 999999}},
         {{1, 0x06, true, 100, 999999}}},
        {"no 55AA mark: no table", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(partitions_of(disk_with(c.recs)), c.want);
    }
}

// One disk layout and what opening it must give: either a chosen partition, or a problem when
// problem is set.
struct Choice {
    const char* name;
    std::vector<Rec> recs;
    std::vector<uint64_t> fat_at;  // sectors holding a FAT boot sector
    const char* setting;           // QUILLBOOT_C_PARTITION
    unsigned partition;            // chosen; ignored when problem is set
    const char* problem;           // part of the problem text, or null
    bool about_setting;
};

TEST(Image, ChoiceOfTheVolume) {
    // Partition 0 without a problem means the volume fills the whole disk. Two cases show the
    // order of the choice: with boot sectors at 0 and 100 the table wins and gives partition 1;
    // with one at 0 only, the table leads nowhere and the whole disk is taken.
    const std::vector<Choice> cases = {
        {"the active FAT primary",
         {{0, 0, 0, 0x06, 100, 100}, {0, 1, 0x80, 0x0E, 300, 100}},
         {100, 300},
         nullptr,
         2,
         nullptr,
         false},
        {"no active one: the first FAT primary",
         {{0, 0, 0x80, 0x83, 50, 40}, {0, 1, 0, 0x07, 100, 100}, {0, 2, 0, 0x04, 300, 100}, {0, 3, 0, 0x0C, 500, 100}},
         {300, 500},
         nullptr,
         3,
         nullptr,
         false},
        {"a logical one named",
         {{0, 0, 0x80, 0x06, 100, 100}, {0, 1, 0, 0x05, 1000, 1000}, {1000, 0, 0, 0x01, 63, 200}},
         {100, 1063},
         "5",
         5,
         nullptr,
         false},
        {"a FAT logical one is never DOS's choice for C:",
         {{0, 0, 0, 0x05, 1000, 1000}, {1000, 0, 0, 0x06, 63, 200}},
         {1063},
         nullptr,
         0,
         "no FAT partition in the partition table (found partition 1 (type 05h), partition 5 (type 06h))",
         false},
        {"no FAT partition",
         {{0, 0, 0x80, 0x83, 100, 100}, {0, 1, 0, 0x82, 300, 100}},
         {},
         nullptr,
         0,
         "no FAT partition in the partition table (found partition 1 (type 83h), partition 2 (type 82h)); name one "
         "with QUILLBOOT_C_PARTITION=N",
         false},
        {"a GPT disk", {{0, 0, 0, 0xEE, 1, SECTORS - 1}}, {}, nullptr, 0, "GPT partition table", false},
        {"a partition past the disk",
         {{0, 0, 0x80, 0x06, 100, SECTORS}},
         {100},
         nullptr,
         0,
         "partition 1 (type 06h) runs past the end of the disk",
         false},
        {"a named partition past the disk", {{0, 1, 0, 0x06, 4000, 200}}, {4000}, "2", 0, "runs past the end", true},
        {"a FAT type without a FAT volume",
         {{0, 0, 0x80, 0x06, 100, 100}},
         {},
         nullptr,
         0,
         "partition 1 (type 06h) holds no FAT volume",
         false},
        {"a missing number", {{0, 0, 0x80, 0x06, 100, 100}}, {100}, "3", 0, "the disk image has no partition 3", true},
        {"not a number", {{0, 0, 0x80, 0x06, 100, 100}}, {100}, "1x", 0, "not a partition number", true},
        {"the extended partition named",
         {{0, 0, 0, 0x05, 1000, 1000}, {1000, 0, 0, 0x06, 63, 200}},
         {1063},
         "1",
         0,
         "is the extended partition",
         true},
        // A stale boot sector of a volume once made on the whole disk, under
        // a table that leads to a FAT volume: the table is what a PC reads.
        {"a stale boot sector under a table", {{0, 0, 0x80, 0x06, 100, 100}}, {0, 100}, nullptr, 1, nullptr, false},
        {"a boot sector whose table leads to no FAT volume",
         {{0, 0, 0x80, 0x06, 100, 100}},
         {0},
         nullptr,
         0,
         nullptr,
         false},
        // A slot with a type but no start or no size is passed over.
        {"a typed slot of size 0",
         {{0, 0, 0x80, 0x06, 50, 0}, {0, 1, 0, 0x06, 100, 100}},
         {100},
         nullptr,
         2,
         nullptr,
         false},
        {"a typed slot at sector 0",
         {{0, 0, 0, 0x0C, 0, 100}, {0, 1, 0, 0x06, 100, 100}},
         {100},
         nullptr,
         2,
         nullptr,
         false},
        // The number: digits only; leading zeros do not count.
        {"a number with a leading zero", {{0, 0, 0x80, 0x06, 100, 100}}, {100}, "01", 1, nullptr, false},
        {"a number with two leading zeros", {{0, 0, 0x80, 0x06, 100, 100}}, {100}, "001", 1, nullptr, false},
        {"a logical number with leading zeros",
         {{0, 0, 0x80, 0x06, 100, 100}, {0, 1, 0, 0x05, 1000, 1000}, {1000, 0, 0, 0x01, 63, 200}},
         {100, 1063},
         "0005",
         5,
         nullptr,
         false},
        {"a blank before the number", {{0, 0, 0x80, 0x06, 100, 100}}, {100}, " 1", 0, "not a partition number", true},
        {"a blank after the number", {{0, 0, 0x80, 0x06, 100, 100}}, {100}, "1 ", 0, "not a partition number", true},
        {"only blanks", {{0, 0, 0x80, 0x06, 100, 100}}, {100}, " ", 0, "not a partition number", true},
        {"zero", {{0, 0, 0x80, 0x06, 100, 100}}, {100}, "000", 0, "not a partition number", true},
        {"three digits", {{0, 0, 0x80, 0x06, 100, 100}}, {100}, "0100", 0, "not a partition number", true},
        {"a volume without partition table", {}, {0}, nullptr, 0, nullptr, false},
        {"a partition named on a volume without table", {}, {0}, "1", 0, "has no partition table", true},
        {"nothing at all",
         {},
         {},
         nullptr,
         0,
         "neither a partition table nor a FAT volume found; if it is a disk image in "
         "another format, convert it with: qemu-img convert -O raw /x/pc.bin /x/pc.img",
         false},
    };
    for (const Choice& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = disk_with(c.recs);
        // Runs after the tables are written and keeps them, so the order matters little to sector
        // 0; the partition's type and its boot sector are thus set independently of each other.
        for (uint64_t s : c.fat_at) put_fat_boot(bytes, s);
        disk::Image image;
        disk::Problem p = disk::open_image(std::make_unique<disk::MemoryStore>(bytes), "/x/pc.bin", c.setting, image);
        if (c.problem) {
            // A fragment is enough for a match, which lets a case check the telling part of a long
            // message. The full text is printed on a mismatch.
            EXPECT_NE(p.text.find(c.problem), std::string::npos) << p.text;
            EXPECT_EQ(p.partition_setting, c.about_setting);
            continue;
        }
        ASSERT_FALSE(p) << p.text;
        EXPECT_EQ(image.partition, c.partition);
        uint8_t s[512];
        // Sector 0 is counted from the start of the volume, so for partition 1 at sector 100 this
        // reads sector 100 of the disk.
        ASSERT_EQ(image.volume->read(0, 1, s), 0);
        EXPECT_TRUE(disk::looks_like_fat_boot_sector(s));
    }
}

TEST(Image, RefusedFormatsAreNamedWithTheirConversion) {
    // Copies magic.size() bytes and not up to a zero, because the QFI signatures carry zero bytes
    // inside; for the same reason they are built below with an explicit length of 8.
    auto with_head = [](const std::string& magic, std::size_t at) {
        std::vector<uint8_t> d(64 * 1024, 0);
        std::memcpy(d.data() + at, magic.data(), magic.size());
        return d;
    };
    // A file of zeros that is known as a VHD only by the footer in its last 512 bytes.
    auto vhd = [](uint32_t type) {
        std::vector<uint8_t> d(64 * 1024, 0);
        uint8_t* f = d.data() + d.size() - 512;
        std::copy_n("conectix", 8, f);  // the cookie has no terminating zero
        disk::put_be32(f + 60, type);
        // Has to follow the type, which the sum covers. The last argument is the offset of the
        // checksum field itself.
        disk::put_be32(f + 64, disk::vhd_checksum(f, 512, 64));
        return d;
    };
    // The file name has a blank, so both names must come out quoted for the shell, and the
    // extension is replaced: my disk.x becomes my disk.img.
    const char* convert = "; convert it with: qemu-img convert -O raw 'my disk.x' 'my disk.img'";
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {with_head(std::string("QFI\xfb\0\0\0\3", 8), 0), "disk image is in qcow2 format"},
        {with_head(std::string("QFI\xfb\0\0\0\1", 8), 0), "disk image is in qcow format"},
        {with_head("<<< Oracle VM VirtualBox Disk Image >>>\n", 0), ""},
        {with_head("KDMV", 0), "disk image is in VMDK format"},
        {with_head("# Disk DescriptorFile", 0), "disk image is in VMDK format"},
        {with_head("vhdxfile", 0), "disk image is in VHDX format"},
        {vhd(4), "disk image is a differencing VHD (it needs its parent image)"},
    };
    // Taken by value, so the VDI case can patch its own bytes and expected text.
    for (auto [bytes, want] : cases) {
        if (want.empty()) {  // VDI: the text, then the signature at 40h
            // The text is 40 characters long and ends before 40h, so the signature does not
            // overwrite it.
            std::memcpy(bytes.data() + 0x40, "\x7f\x10\xda\xbe", 4);
            want = "disk image is in VDI format";
        }
        SCOPED_TRACE(want);
        auto store = std::make_unique<disk::MemoryStore>(bytes);
        // Taken before the move, since the unique_ptr is empty afterwards. Reading through it
        // later relies on image keeping the store even when the format is refused.
        disk::MemoryStore* seen = store.get();
        disk::Image image;
        disk::Problem p = disk::open_image(std::move(store), "my disk.x", nullptr, image);
        EXPECT_EQ(p.text, want + convert);
        EXPECT_FALSE(p.partition_setting);
        // A refused image must come out byte for byte as it went in.
        EXPECT_EQ(seen->bytes(), bytes);
    }
}

TEST(PartitionWindow, NothingOutsideIsReadOrWritten) {
    fat::MemoryDisk below(100);
    for (std::size_t i = 0; i < below.bytes().size(); ++i) below.bytes()[i] = uint8_t(i * 7);
    const std::vector<uint8_t> before = below.bytes();
    // The window shows sectors 10 to 29 of the disk below as its own 0 to 19.
    disk::PartitionDevice window(below, 10, 20);
    struct Case {
        uint32_t lba, count;
        bool inside;
    };
    // The last two cases wrap in 32 bits: FFFFFFFFh + 2 gives 1 and FFFFFFF0h + 20h gives 10h,
    // both under 20. A bounds check that adds without widening would let them through.
    const std::vector<Case> cases = {
        {0, 1, true},   {19, 1, true},  {0, 20, true},          {20, 1, false},
        {19, 2, false}, {0, 21, false}, {0xFFFFFFFF, 2, false}, {0xFFFFFFF0, 0x20, false},
    };
    std::vector<uint8_t> buf(21 * 512, 0xAB);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lba) + "+" + std::to_string(c.count));
        int want = c.inside ? 0 : dosfs::critical(dosfs::C_SECTOR_NOT_FOUND);
        EXPECT_EQ(window.read(c.lba, c.count, buf.data()), want);
        if (c.inside) {
            EXPECT_EQ(0, std::memcmp(buf.data(), before.data() + (10 + c.lba) * 512, c.count * 512));
        } else {
            // Only refused requests are written in this loop, so the disk can be compared whole
            // with its first state afterwards.
            EXPECT_EQ(window.write(c.lba, c.count, buf.data()), want);
        }
    }
    EXPECT_EQ(below.bytes(), before);
    std::vector<uint8_t> ones(20 * 512, 0xFF);
    ASSERT_EQ(window.write(0, 20, ones.data()), 0);
    // The window's 20 sectors are bytes 5120 to 15359. The bytes on either side must still hold
    // the old pattern, which catches a write that is off by a sector.
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(below.bytes()[i], i >= 10 * 512 && i < 30 * 512 ? 0xFF : before[i]) << i;
    // 80 + 20 ends exactly at the disk's 100 sectors and fits; 81 + 20 is one too many. An empty
    // window is refused, and so are values whose sum does not fit in 32 bits.
    EXPECT_TRUE(disk::PartitionDevice::fits(below, 80, 20));
    EXPECT_FALSE(disk::PartitionDevice::fits(below, 81, 20));
    EXPECT_FALSE(disk::PartitionDevice::fits(below, 0, 0));
    EXPECT_FALSE(disk::PartitionDevice::fits(below, 0xFFFFFFFFull, 0xFFFFFFFFull));
}

// A dynamic VHD of `mb` megabytes made by qemu-img: its bytes.
std::vector<uint8_t> qemu_dynamic_vhd(const testutil::TempDir& dir, int mb, const std::string& from_raw = "") {
    // Without from_raw the disk is created empty; with it the raw file is converted. force_size=on
    // keeps the exact size asked for, where qemu-img would otherwise round to a CHS geometry and
    // the sector counts expected below would be off.
    std::string cmd = from_raw.empty() ? "qemu-img create -q -f vpc -o subformat=dynamic,force_size=on " +
                                             dir / "d.vhd" + " " + std::to_string(mb) + "M"
                                       : "qemu-img convert -O vpc -o subformat=dynamic,force_size=on " + from_raw +
                                             " " + dir / "d.vhd";
    EXPECT_EQ(testutil::shell(cmd).status, 0);
    std::string s = testutil::read_file(dir / "d.vhd");
    return std::vector<uint8_t>(s.begin(), s.end());
}

// VHD fields are big-endian, unlike those of the partition table.
uint32_t be32_at(const std::vector<uint8_t>& d, uint64_t at) { return disk::be32(d.data() + at); }

TEST(VhdDynamic, ReadsWritesAndAllocatesAsTheFormatSays) {
    testutil::TempDir dir;
    // 6 MB: three 2 MB blocks, of which only block 1 holds data.
    std::string raw = dir / "src.raw";
    // Blocks 0 and 2 are zeroed after the pattern is made, so the conversion leaves them out of
    // the file and only sectors 4096 to 8191 are stored.
    std::string pat = testutil::pattern(6 << 20, 3);
    std::memset(pat.data(), 0, 2 << 20);
    std::memset(pat.data() + (4 << 20), 0, 2 << 20);
    testutil::write_file(raw, pat);
    std::vector<uint8_t> bytes = qemu_dynamic_vhd(dir, 6, raw);
    ASSERT_GT(bytes.size(), 2u << 20);
    auto owned = std::make_unique<disk::MemoryStore>(bytes);
    // Still valid after owned is moved, because image then holds the same object until the end of
    // the test.
    disk::MemoryStore& store = *owned;
    disk::Image image;
    // The data is no FAT volume: the container alone is looked at.
    disk::Problem p = disk::open_image(std::move(owned), "d.vhd", nullptr, image);
    EXPECT_EQ(image.container, "dynamic VHD");
    // The disk is set even though no volume was found, so a problem in p is not a failure here;
    // its text only explains a missing disk.
    ASSERT_TRUE(image.disk) << p.text;
    fat::SectorDevice& dev = *image.disk;
    ASSERT_EQ(dev.sectors(), 12288u);

    // Reading: everything as the raw file had it; unallocated blocks are zeros.
    std::vector<uint8_t> all(6 << 20);
    ASSERT_EQ(dev.read(0, 12288, all.data()), 0);
    EXPECT_EQ(0, std::memcmp(all.data(), pat.data(), all.size()));

    const uint64_t old_size = store.size();
    const std::vector<uint8_t> footer(bytes.end() - 512, bytes.end());
    // The footer holds the dynamic header's offset at byte 16, and the header in turn holds the
    // block table's offset at its own byte 16.
    uint64_t header_at = disk::be64(footer.data() + 16);
    uint64_t bat_at = disk::be64(bytes.data() + header_at + 16);
    // Entries are 4 bytes each, so block 2 is at offset 8. All ones marks a block with no place in
    // the file.
    ASSERT_EQ(be32_at(bytes, bat_at + 8), 0xFFFFFFFFu);  // block 2 is unallocated

    // Writing into block 2 allocates it where the footer was.
    std::string data = testutil::pattern(3 * 512, 9);
    // A 2 MB block has 4096 sectors, so block 2 starts at 8192 and this write lands on its sectors
    // 100 to 102.
    ASSERT_EQ(dev.write(8192 + 100, 3, reinterpret_cast<const uint8_t*>(data.data())), 0);
    // A reference into the store, so the file written out further down also holds the second
    // write.
    const std::vector<uint8_t>& now = store.bytes();
    // The table stores sector numbers, not byte offsets. The new block starts with its bitmap at
    // the sector the old footer occupied.
    EXPECT_EQ(be32_at(now, bat_at + 8), uint32_t((old_size - 512) / 512));
    // The bitmap has one bit a sector: 4096 bits are 512 bytes, exactly one sector. The footer
    // only moves, so it adds nothing to the size.
    EXPECT_EQ(now.size(), old_size + 512 + (2u << 20));  // one bitmap sector and the block
    // The footer has to be written again behind the new block, since the block took its place; the
    // copy at the start of the file stays as it was.
    EXPECT_TRUE(std::equal(footer.begin(), footer.end(), now.end() - 512));
    EXPECT_TRUE(std::equal(footer.begin(), footer.end(), now.begin()));
    EXPECT_EQ(disk::be32(now.data() + now.size() - 512 + 64),
              disk::vhd_checksum(now.data() + now.size() - 512, 512, 64));
    // Writing into an allocated block moves nothing.
    ASSERT_EQ(dev.write(4096 + 5, 1, reinterpret_cast<const uint8_t*>(data.data())), 0);
    EXPECT_EQ(store.size(), old_size + 512 + (2u << 20));
    // Applies both writes to the expected data, so the full read also proves that the rest of
    // block 2 still reads as zeros and that block 1 kept its other sectors.
    std::memcpy(pat.data() + (8192 + 100) * 512, data.data(), data.size());
    std::memcpy(pat.data() + (4096 + 5) * 512, data.data(), 512);
    ASSERT_EQ(dev.read(0, 12288, all.data()), 0);
    EXPECT_EQ(0, std::memcmp(all.data(), pat.data(), all.size()));

    // qemu-img reads the same data back (it has no consistency check for VHD).
    testutil::write_file(dir / "after.vhd", std::string(now.begin(), now.end()));
    ASSERT_EQ(testutil::shell("qemu-img convert -f vpc -O raw " + dir / "after.vhd" + " " + dir / "after.raw").status,
              0);
    EXPECT_TRUE(testutil::read_file(dir / "after.raw") == pat);

    // Past the end and on a read-only store: refused, nothing written.
    uint8_t s[512] = {};
    // 12288 is the first sector past the end. The read after it starts on the last valid sector
    // and runs one over, which must fail as a whole.
    EXPECT_EQ(dev.write(12288, 1, s), dosfs::critical(dosfs::C_SECTOR_NOT_FOUND));
    EXPECT_EQ(dev.read(12287, 2, all.data()), dosfs::critical(dosfs::C_SECTOR_NOT_FOUND));
    disk::Image ro;
    // The false makes the store read-only. Opening still succeeds and the refusal comes with the
    // write.
    disk::open_image(std::make_unique<disk::MemoryStore>(now, false), "d.vhd", nullptr, ro);
    ASSERT_TRUE(ro.disk);
    EXPECT_EQ(ro.disk->write(0, 1, s), dosfs::critical(dosfs::C_WRITE_PROTECT));
}

TEST(VhdDynamic, ASectorNotInTheBitmapReadsAsZeros) {
    testutil::TempDir dir;
    testutil::write_file(dir / "src.raw", testutil::pattern(2 << 20, 5));
    std::vector<uint8_t> bytes = qemu_dynamic_vhd(dir, 2, dir / "src.raw");
    uint64_t header_at = disk::be64(bytes.data() + bytes.size() - 512 + 16);
    // Entry 0 of the table is a sector number, so times 512 it gives the byte where block 0's
    // bitmap begins.
    uint64_t block_at = uint64_t(be32_at(bytes, disk::be64(bytes.data() + header_at + 16))) * 512;
    // Bits count from the high end of each byte: sector 10 is in byte 10 / 8 = 1 at position 2,
    // and 80h shifted right by 2 is 20h.
    bytes[block_at + 1] &= uint8_t(~0x20);  // sector 10
    disk::Image image;
    disk::open_image(std::make_unique<disk::MemoryStore>(bytes), "d.vhd", nullptr, image);
    ASSERT_TRUE(image.disk);
    std::vector<uint8_t> got(3 * 512);
    // One read crosses present, absent and present sectors (9, 10, 11), so the bitmap must be
    // consulted for each sector and not once for the request.
    ASSERT_EQ(image.disk->read(9, 3, got.data()), 0);
    std::string want = testutil::pattern(2 << 20, 5).substr(9 * 512, 3 * 512);
    // Sector 10 is the second of the three, at bytes 512 to 1023. Its data is still in the file,
    // but the cleared bit must hide it.
    std::memset(want.data() + 512, 0, 512);
    EXPECT_EQ(std::string(got.begin(), got.end()), want);
    // Writing the sector marks it present again.
    ASSERT_EQ(image.disk->write(10, 1, got.data()), 0);
    auto* store = static_cast<disk::MemoryStore*>(image.store.get());
    EXPECT_EQ(store->bytes()[block_at + 1] & 0x20, 0x20);
}

TEST(VhdDynamic, DamagedTablesAndHeadersAreRefused) {
    testutil::TempDir dir;
    // Made empty, so the table entries are unused and each case's own damage is the only thing to
    // find.
    const std::vector<uint8_t> good = qemu_dynamic_vhd(dir, 6);
    uint64_t header_at = disk::be64(good.data() + good.size() - 512 + 16);
    uint64_t bat_at = disk::be64(good.data() + header_at + 16);
    // The sum is made right again after an edit, otherwise the checksum test would refuse the
    // header before the damaged field is looked at.
    auto fix_header_sum = [&](std::vector<uint8_t>& d) {
        disk::put_be32(d.data() + header_at + 36, disk::vhd_checksum(d.data() + header_at, 1024, 36));
    };
    // The disk made as small as a block of `bytes` (both footers), the
    // block size set: every check but the block size's is passed.
    auto disk_size = [&](std::vector<uint8_t>& d, uint32_t bytes) {
        for (uint64_t at : {uint64_t(0), uint64_t(d.size() - 512)}) {
            // Both sizes are 8-byte big-endian fields, at 40 and 48. They are cleared whole and
            // their low halves then set at 44 and 52.
            for (int i = 0; i < 8; ++i) d[at + 40 + i] = d[at + 48 + i] = 0;
            disk::put_be32(d.data() + at + 52, bytes);  // current size
            disk::put_be32(d.data() + at + 44, bytes);  // original size
            // Comes last because the sum covers both sizes, and is done for each footer so that
            // the two copies agree.
            disk::put_be32(d.data() + at + 64, disk::vhd_checksum(d.data() + at, 512, 64));
        }
    };
    auto block_size = [&](std::vector<uint8_t>& d, uint32_t bytes) {
        // 4096 bytes are 8 sectors. The 8 table entries set below cover them even with 512-byte
        // blocks (8 * 512 = 4096), so the table cannot be called too small.
        disk_size(d, 4096);
        disk::put_be32(d.data() + header_at + 32, bytes);
        disk::put_be32(d.data() + header_at + 28, 8);
        fix_header_sum(d);
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* problem;
    };
    // Each problem text belongs to one check, so a case must pass the checks that come before its
    // own. Hence the repaired checksums, and the file that is made longer for the overlapping
    // blocks.
    const std::vector<Case> cases = {
        {"a block past the end", [&](auto& d) { disk::put_be32(d.data() + bat_at, 0x00FFFFF0); },
         "points outside the file"},
        {"a block over the table", [&](auto& d) { disk::put_be32(d.data() + bat_at, uint32_t(bat_at / 512)); },
         "points outside the file"},
        {"two blocks on one place",
         [&](auto& d) {
             // Taken before the resize: it is the sector of the old footer, where the first block
             // is placed.
             uint32_t at = uint32_t((d.size() - 512) / 512);
             // Room for two blocks of 2 MB with a 512-byte bitmap each, 4 MB + 1024 in all. Both
             // blocks then lie inside the file, and the second, starting one sector after the
             // first, can only fail for the overlap.
             d.resize(d.size() + (4u << 20) + 1024);
             std::copy(good.end() - 512, good.end(), d.end() - 512);
             disk::put_be32(d.data() + bat_at, at);
             disk::put_be32(d.data() + bat_at + 4, at + 1);
         },
         "overlapping blocks"},
        {"a wrong header checksum", [&](auto& d) { d[header_at + 40] ^= 1; }, "wrong checksum"},
        {"a table past the file",
         [&](auto& d) {
             // Fills all 8 bytes of the offset, giving a huge value that is still positive when
             // read as signed.
             for (int i = 0; i < 8; ++i) d[header_at + 16 + i] = 0x7F;
             fix_header_sum(d);
         },
         "block table lies outside"},
        {"a table too small for the disk",
         [&](auto& d) {
             // One entry maps 2 MB, while the 6 MB disk needs three.
             disk::put_be32(d.data() + header_at + 28, 1);
             fix_header_sum(d);
         },
         "smaller than the disk"},
        {"a wrong footer checksum", [&](auto& d) { d[d.size() - 512 + 50] ^= 1; }, "footer is damaged"},
        // Block sizes under 4 KB or not a power of two, each on a disk small
        // enough for its table to fit.
        {"512-byte blocks", [&](auto& d) { block_size(d, 512); }, "unusable block size (512 bytes)"},
        {"1536-byte blocks", [&](auto& d) { block_size(d, 1536); }, "unusable block size (1536 bytes)"},
        {"3584-byte blocks", [&](auto& d) { block_size(d, 3584); }, "unusable block size (3584 bytes)"},
        {"2 MB + 1 KB blocks", [&](auto& d) { block_size(d, (2u << 20) + 1024); },
         "unusable block size (2098176 bytes)"},
        // Two entries on the header's data offset (all ones: unused), where
        // a new block's entry would break the header.
        {"a table over the dynamic header",
         [&](auto& d) {
             // 4 MB need just two entries, 8 bytes, which is exactly the header's data offset at
             // bytes 8 to 15.
             disk_size(d, 4u << 20);
             // Writes the low half of the 8-byte table offset; the high half is already zero
             // because the header lies near the start of the file.
             disk::put_be32(d.data() + header_at + 16 + 4, uint32_t(header_at + 8));
             fix_header_sum(d);
         },
         "overlaps its dynamic header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> d = good;
        c.damage(d);
        // Copied after the damage, so the last check tells whether opening the image wrote to it.
        const std::vector<uint8_t> before = d;
        disk::Image image;
        disk::Problem p = disk::open_image(std::make_unique<disk::MemoryStore>(d), "d.vhd", nullptr, image);
        EXPECT_NE(p.text.find(c.problem), std::string::npos) << p.text;
        // No disk may be handed out from a damaged container, while the store is still kept, which
        // the comparison below depends on.
        EXPECT_FALSE(image.disk);
        ASSERT_TRUE(image.store);
        EXPECT_TRUE(static_cast<disk::MemoryStore*>(image.store.get())->bytes() == before) << "the image changed";
    }
}

}  // namespace
