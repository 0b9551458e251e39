// Formatting a floppy: the standard floppy formats and a fresh FAT12
// volume written on a sector device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/fat/boot_sector.h"
#include "platform/fat/sector_device.h"

namespace fat {

// The standard floppy format of `total_sectors` 512-byte sectors (160K,
// 180K, 320K, 360K, 720K, 1.2M, 1.44M, 2.88M); false when there is none.
bool standard_format(uint32_t total_sectors, Bpb& out);

// FORMAT's name for the standard floppy of `total_sectors` sectors ("360K",
// "1.2M", "1.44M"); null when there is none.
const char* floppy_size_name(uint32_t total_sectors);

// The size of a floppy made where the medium gives none (a new image file).
constexpr uint32_t DEFAULT_FLOPPY_SECTORS = 2880;

// True when a file of `bytes` bytes has the size of a standard floppy.
bool is_floppy_size(unsigned long long bytes);

struct FormatOptions {
    std::string label;            // up to 11 characters; empty: no label
    uint32_t serial = 0;          // volume serial number
    bool reserve_system = false;  // keep root entries 0 and 1 free for the system files
    bool medium_zeroed =
        false;  // the medium reads as zeros everywhere (a new image file): the data area is not written
    std::function<void(unsigned percent)> progress;  // called as the tracks are written
    std::function<void(const Bpb&)> starting;        // called with the format chosen, before any write
};

// Writes a FAT12 volume of DOS's standard format for the device's size (a
// device of no sectors yet gets 1.44 MB; a size that is no standard floppy
// gives critical(C_UNKNOWN_MEDIA) with nothing written). Sector 0 is first
// made invalid, then FATs, root directory and data area (unless
// medium_zeroed) are written track by track, and the boot sector last, so a format that stops part-way
// leaves an unformatted disk. 0 or the device's result.
int format_volume(SectorDevice& dev, const FormatOptions& options);

}  // namespace fat
