// The MBR partition table: four primary entries in sector 0, and the
// logical partitions of an extended partition as a chain of extended boot
// records, numbered from 5 as Linux numbers them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fat/sector_device.h"

namespace disk {

struct Partition {
    unsigned number = 0;  // 1-4 primary, 5 and up logical
    unsigned type = 0;    // the system id byte
    bool active = false;  // boot flag 80h (primary only)
    uint64_t start = 0;   // first sector on the disk
    uint64_t sectors = 0;
};

// True for the partition types DOS mounts as FAT volumes: 01, 04, 06, 0B, 0C, 0E.
bool is_fat_type(unsigned type);
// True for the extended partition types: 05, 0F, 85.
bool is_extended_type(unsigned type);

// True when a 512-byte sector has the 55AA mark and four entries that make
// sense as a partition table (boot flag 00 or 80, at least one entry with
// a type, a start and a size; an entry lacking one of them is unused).
bool looks_like_mbr(const uint8_t sector[512]);

// True when a 512-byte sector starts a FAT volume: a jump, 512 to 4096
// bytes per logical sector, a power-of-two cluster size, reserved sectors, one or two FATs
// and a media byte. Only a first look; mounting checks the rest.
bool looks_like_fat_boot_sector(const uint8_t sector[512]);

// The partitions of the table in sector 0 of dev, primary ones first, then
// the logical ones in chain order. A chain that loops or leaves the
// extended partition ends there; at most 64 logical partitions. Empty
// entries are left out; a partition that runs past the disk is listed as
// it is (the caller refuses it). 0 or the device's result.
int read_partitions(fat::SectorDevice& dev, std::vector<Partition>& out);

}  // namespace disk
