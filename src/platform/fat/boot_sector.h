// The boot sector of a FAT volume: its parameter block (BPB), read from
// and written into sector 0, and the standard floppy formats. Sector numbers
// of the layout are in the volume's own (logical) sectors of
// bytes_per_sector bytes; the device below counts 512-byte sectors.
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
    // 12, 16 or 32, from the number of clusters.
    unsigned fat_bits = 12;
    // FAT32 only: the root directory's first cluster, the FSInfo and backup
    // boot sectors (0: none), and the extended flags (bit 7: only the FAT
    // copy numbered in bits 0-3 is in use; else every copy is mirrored).
    uint32_t root_cluster = 0;
    unsigned fsinfo_sector = 0;
    unsigned backup_boot_sector = 0;
    unsigned ext_flags = 0;

    // Derived layout. Valid for a BPB that parse_boot_sector accepted (or
    // a standard format).
    uint32_t fat_start() const { return reserved_sectors; }
    uint32_t root_start() const { return reserved_sectors + fat_count * sectors_per_fat; }
    uint32_t root_sectors() const { return (root_entries * 32 + bytes_per_sector - 1) / bytes_per_sector; }
    uint32_t data_start() const { return root_start() + root_sectors(); }
    // Number of data clusters; valid cluster numbers are 2 .. clusters()+1.
    uint32_t clusters() const {
        return total_sectors > data_start() ? (total_sectors - data_start()) / sectors_per_cluster : 0;
    }
    // 512-byte device sectors per logical sector.
    uint32_t sector_ratio() const { return bytes_per_sector / 512; }
    bool fat32() const { return fat_bits == 32; }
    // The FAT copies written: all of them, or the active one alone.
    bool mirrored() const { return !fat32() || !(ext_flags & 0x80); }
    unsigned active_fat() const { return mirrored() ? 0 : (ext_flags & 0x0F); }
    uint32_t cluster_bytes() const { return sectors_per_cluster * bytes_per_sector; }
    uint32_t cluster_lba(uint32_t cluster) const { return data_start() + (cluster - 2) * sectors_per_cluster; }
};

// Reads the BPB of a boot sector (its first 512 bytes). False unless it
// describes a FAT12, FAT16 or FAT32 volume this code can use: a jump
// instruction or the 55AA mark, 512 to 4096 bytes a sector, a power of two
// of sectors a cluster, areas that follow each other without overlap, a FAT
// large enough for every cluster, and a FAT type that the cluster count
// gives. Nothing is divided by zero or overflows for any input.
bool parse_boot_sector(const uint8_t sector[512], Bpb& out);

// True when the volume `bpb` describes fits on a device of `device_sectors`
// 512-byte sectors.
bool fits_device(const Bpb& bpb, uint64_t device_sectors);

// Fills a 512-byte boot sector: jump, OEM name, the BPB and its extended
// fields (signature 29h, serial, label, "FAT12   "), boot code for a disk
// that is not a system disk, and the 55AA mark.
void make_boot_sector(const Bpb& bpb, uint8_t sector[512]);

}  // namespace fat
