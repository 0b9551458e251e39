#include "platform/fat/boot_sector.h"

#include <cstring>

#include "platform/boot/boot.h"

namespace fat {
namespace {

unsigned get16(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | uint32_t(get16(p + 2)) << 16; }
void put16(uint8_t* p, unsigned v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

bool power_of_two(unsigned v) { return v && !(v & (v - 1)); }

}  // namespace

bool parse_boot_sector(const uint8_t s[512], Bpb& b) {
    bool jump = s[0] == 0xEB || s[0] == 0xE9;
    bool mark = s[510] == 0x55 && s[511] == 0xAA;
    if (!jump && !mark) return false;
    b = Bpb{};
    b.bytes_per_sector = get16(s + 11);
    b.sectors_per_cluster = s[13];
    b.reserved_sectors = get16(s + 14);
    b.fat_count = s[16];
    b.root_entries = get16(s + 17);
    b.total_sectors = get16(s + 19);
    b.media = s[21];
    b.sectors_per_fat = get16(s + 22);
    b.sectors_per_track = get16(s + 24);
    b.heads = get16(s + 26);
    b.hidden_sectors = get32(s + 28);
    if (b.total_sectors == 0) b.total_sectors = get32(s + 32);
    bool fat32_layout = b.sectors_per_fat == 0;
    if (fat32_layout) {
        b.sectors_per_fat = get32(s + 36);
        b.ext_flags = get16(s + 40);
        if (get16(s + 42) != 0) return false;  // a FAT32 version this code does not know
        b.root_cluster = get32(s + 44);
        b.fsinfo_sector = get16(s + 48);
        b.backup_boot_sector = get16(s + 50);
    }
    unsigned bps = b.bytes_per_sector;
    if (bps < 512 || bps > 4096 || !power_of_two(bps)) return false;
    if (!power_of_two(b.sectors_per_cluster) || b.sectors_per_cluster > 128) return false;
    if (b.reserved_sectors < 1 || b.fat_count < 1 || b.fat_count > 16) return false;
    if (b.media < 0xF0 || b.sectors_per_fat == 0) return false;
    if (fat32_layout != (b.root_entries == 0)) return false;
    // The layout in 64 bits: nothing may wrap around.
    uint64_t fats = uint64_t(b.fat_count) * b.sectors_per_fat;
    uint64_t root_start = b.reserved_sectors + fats;
    uint64_t data_start = root_start + (uint64_t(b.root_entries) * 32 + bps - 1) / bps;
    if (data_start >= b.total_sectors) return false;
    uint64_t clusters = (b.total_sectors - data_start) / b.sectors_per_cluster;
    if (clusters == 0) return false;
    b.fat_bits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
    if (b.fat32() != fat32_layout) return false;
    if (clusters > 0x0FFFFFF5) return false;
    // The FAT must hold an entry for every cluster (and the two reserved ones).
    uint64_t fat_bytes = b.fat_bits == 12 ? ((clusters + 2) * 3 + 1) / 2 : (clusters + 2) * (b.fat_bits / 8);
    if (fat_bytes > uint64_t(b.sectors_per_fat) * bps) return false;
    if (b.fat32()) {
        if (b.root_cluster < 2 || b.root_cluster > clusters + 1) return false;
        if (b.ext_flags & 0x80) {
            if ((b.ext_flags & 0x0F) >= b.fat_count) return false;
        }
        if (b.fsinfo_sector == 0xFFFF || b.fsinfo_sector >= b.reserved_sectors) b.fsinfo_sector = 0;
        if (b.backup_boot_sector == 0xFFFF || b.backup_boot_sector >= b.reserved_sectors) b.backup_boot_sector = 0;
    }
    const uint8_t* ext = s + (b.fat32() ? 64 : 36);
    if (ext[2] == 0x29) {
        b.extended = true;
        b.serial = get32(ext + 3);
        b.label.assign(reinterpret_cast<const char*>(ext + 7), 11);
    }
    return true;
}

bool fits_device(const Bpb& b, uint64_t device_sectors) {
    return uint64_t(b.total_sectors) * b.sector_ratio() <= device_sectors &&
           uint64_t(b.total_sectors) * b.sector_ratio() <= 0xFFFFFFFFull;
}

void make_boot_sector(const Bpb& b, uint8_t s[512]) {
    std::memset(s, 0, 512);
    s[0] = 0xEB;
    s[1] = 0x3C;
    s[2] = 0x90;
    std::memcpy(s + 3, "QBOOT1.0", 8);
    put16(s + 11, b.bytes_per_sector);
    s[13] = uint8_t(b.sectors_per_cluster);
    put16(s + 14, b.reserved_sectors);
    s[16] = uint8_t(b.fat_count);
    put16(s + 17, b.root_entries);
    put16(s + 19, b.total_sectors < 65536 ? b.total_sectors : 0);
    s[21] = uint8_t(b.media);
    put16(s + 22, b.sectors_per_fat);
    put16(s + 24, b.sectors_per_track);
    put16(s + 26, b.heads);
    put32(s + 28, b.hidden_sectors);
    put32(s + 32, b.total_sectors < 65536 ? 0 : b.total_sectors);
    s[36] = 0x00;  // BIOS drive number of a floppy
    s[38] = 0x29;
    put32(s + 39, b.serial);
    std::string label = b.label;
    label.resize(11, ' ');
    std::memcpy(s + 43, label.data(), 11);
    std::memcpy(s + 54, "FAT12   ", 8);
    boot::write_boot_code(boot::System::None, s);
    s[510] = 0x55;
    s[511] = 0xAA;
}

}  // namespace fat
