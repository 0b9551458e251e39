/*
 * Reads partition tables and makes a first check of sectors for being a table or a FAT boot
 * sector. read_partitions decodes the four slots of sector 0 and then walks the chain of extended
 * boot records, which have the same layout, so entry() and has_mark() serve both.
 */
#include "platform/disk/mbr.h"

#include <set>

namespace disk {

namespace {

// Four entries of 16 bytes from 446 on end at 510, just where the 55AA mark begins.
constexpr std::size_t TABLE = 0x1BE;
constexpr unsigned MAX_LOGICAL = 64;

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
unsigned le16(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

bool has_mark(const uint8_t s[512]) { return s[510] == 0x55 && s[511] == 0xAA; }

struct Entry {
    uint8_t flag, type;
    uint32_t start, sectors;
};

Entry entry(const uint8_t s[512], int i) {
    // Bytes 1-3 and 5-7 hold the cylinder/head/sector addresses, which are passed over in favour
    // of the 32-bit sector numbers.
    const uint8_t* e = s + TABLE + 16 * std::size_t(i);
    return {e[0], e[4], le32(e + 8), le32(e + 12)};
}

}  // namespace

bool is_fat_type(unsigned type) {
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C || type == 0x0E;
}

bool is_extended_type(unsigned type) { return type == 0x05 || type == 0x0F || type == 0x85; }

bool looks_like_mbr(const uint8_t sector[512]) {
    if (!has_mark(sector)) return false;
    int used = 0;
    for (int i = 0; i < 4; ++i) {
        Entry e = entry(sector, i);
        // FAT boot sectors carry the 55AA mark too, with boot code in this place; one odd flag
        // byte, even in an unused slot, rules out a table.
        if (e.flag != 0 && e.flag != 0x80) return false;
        // DOS passes over a slot with a type but no place or size.
        if (e.type == 0 || e.start == 0 || e.sectors == 0) continue;
        ++used;
    }
    return used > 0;
}

bool looks_like_fat_boot_sector(const uint8_t s[512]) {
    if (!(s[0] == 0xEB || s[0] == 0xE9)) return false;
    unsigned spc = s[13], bps = le16(s + 11);
    // x & (x - 1) is 0 for powers of two: 512 & 511 gives 0, 768 & 767 gives 512. Zero would pass
    // that test, so spc is checked for it separately.
    if (bps < 512 || bps > 4096 || (bps & (bps - 1)) != 0 || spc == 0 || (spc & (spc - 1)) != 0) return false;
    if (le16(s + 14) == 0 || s[16] == 0 || s[16] > 2) return false;
    return s[21] == 0xF0 || s[21] >= 0xF8;
}

int read_partitions(fat::SectorDevice& dev, std::vector<Partition>& out) {
    out.clear();
    uint8_t s[512];
    // Only a failure on sector 0 is reported; one further down the chain ends the list with what
    // was found.
    if (int r = dev.read(0, 1, s)) return r;
    if (!has_mark(s)) return 0;
    const Partition* extended = nullptr;
    std::vector<Partition> primary;
    for (int i = 0; i < 4; ++i) {
        Entry e = entry(s, i);
        if (e.type == 0 || e.start == 0 || e.sectors == 0) continue;
        // The number comes from the slot, so with slots 1 and 3 in use the partitions are 1 and 3.
        primary.push_back({unsigned(i + 1), e.type, e.flag == 0x80, e.start, e.sectors});
    }
    out = primary;
    for (const Partition& p : out)
        if (is_extended_type(p.type)) {
            extended = &p;
            break;
        }
    if (!extended) return 0;
    // Each record holds a logical partition (relative to the record) and
    // the link to the next record (relative to the extended partition).
    const uint64_t base = extended->start, end = extended->start + extended->sectors;
    // Records already visited. Records without a partition do not count towards MAX_LOGICAL, so
    // this is what ends a loop made of them.
    std::set<uint64_t> seen;
    uint64_t at = base;
    unsigned number = 5;
    std::vector<Partition> logical;
    while (logical.size() < MAX_LOGICAL && seen.insert(at).second) {
        // at is 64 bits wide, as base plus a link can pass 32 bits; checked before the cast.
        if (at >= end || at >= dev.sectors()) break;
        if (dev.read(uint32_t(at), 1, s) != 0 || !has_mark(s)) break;
        Entry part = entry(s, 0), link = entry(s, 1);
        if (part.type != 0 && part.sectors != 0)
            logical.push_back({number++, part.type, false, at + part.start, part.sectors});
        if (link.type == 0 || !is_extended_type(link.type) || link.start == 0) break;
        // With the extended partition at 1000 and a link of 5000 the next record is at 6000; a
        // start of 63 in it means sector 6063.
        at = base + link.start;
    }
    out.insert(out.end(), logical.begin(), logical.end());
    return 0;
}

}  // namespace disk
