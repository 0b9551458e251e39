// The boot sector of a FAT12 floppy: its parameter block (BPB), read from
// and written into sector 0, and the standard floppy formats.
#pragma once

#include <cstdint>
#include <string>

namespace fat {

struct Bpb {
    unsigned bytes_per_sector = 512;
    unsigned sectors_per_cluster = 1;
    unsigned reserved_sectors = 1;
    unsigned fat_count = 2;
    unsigned root_entries = 224;
    uint32_t total_sectors = 2880;
    unsigned media = 0xF0;
    unsigned sectors_per_fat = 9;
    unsigned sectors_per_track = 18;
    unsigned heads = 2;
    uint32_t hidden_sectors = 0;
    // Extended fields; present only when extended is true.
    bool extended = false;
    uint32_t serial = 0;
    std::string label;  // 11 characters as stored, blank-padded

    // Derived layout.
    uint32_t fat_start() const { return reserved_sectors; }
    uint32_t root_start() const { return reserved_sectors + fat_count * sectors_per_fat; }
    uint32_t root_sectors() const { return (root_entries * 32 + bytes_per_sector - 1) / bytes_per_sector; }
    uint32_t data_start() const { return root_start() + root_sectors(); }
    // Number of data clusters; valid cluster numbers are 2 .. clusters()+1.
    uint32_t clusters() const { return (total_sectors - data_start()) / sectors_per_cluster; }
    uint32_t cluster_bytes() const { return sectors_per_cluster * bytes_per_sector; }
    uint32_t cluster_lba(uint32_t cluster) const { return data_start() + (cluster - 2) * sectors_per_cluster; }
};

// Reads the BPB of a 512-byte boot sector. False unless it describes a
// FAT12 volume this code can use (512-byte sectors, sane layout, fewer
// than 4085 clusters, a jump instruction or the 55AA mark).
bool parse_boot_sector(const uint8_t sector[512], Bpb& out);

// Fills a 512-byte boot sector: jump, OEM name, the BPB and its extended
// fields (signature 29h, serial, label, "FAT12   "), boot code for a disk
// that is not a system disk, and the 55AA mark.
void make_boot_sector(const Bpb& bpb, uint8_t sector[512]);

}  // namespace fat
