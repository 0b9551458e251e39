// The file allocation table of a FAT12, FAT16 or FAT32 volume. Only the
// FAT sectors an operation touches are read (a 32 GB FAT32 volume has a
// 16 MB FAT); changed sectors are written back to every FAT copy in use.
// FAT32's FSInfo free count and next-free hint are kept with it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/dos_types.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/sector_device.h"

namespace fat {

// Entry values as get() gives them, whatever the FAT's width; set() takes
// FAT_EOC and FAT_BAD and stores the width's own values.
constexpr uint32_t FAT_FREE = 0, FAT_BAD = 0x0FFFFFF7, FAT_EOC = 0x0FFFFFFF;
// The FSInfo value for "not known".
constexpr uint32_t FSINFO_UNKNOWN = 0xFFFFFFFF;

class FatTable {
public:
    // Ties the table to the volume `bpb` describes; reads nothing yet but
    // the FSInfo sector of FAT32. 0 or the device's result.
    dosfs::Result load(SectorDevice& dev, const Bpb& bpb);

    // The entry of `cluster`, normalised: FAT_FREE, a next cluster, FAT_BAD
    // or FAT_EOC. A failed read gives FAT_BAD and notes the error.
    uint32_t get(uint32_t cluster) const;
    void set(uint32_t cluster, uint32_t value);
    // True for a number that names a data cluster of this volume.
    bool valid(uint32_t cluster) const { return cluster >= 2 && cluster < max_cluster_; }
    uint32_t max_cluster() const { return max_cluster_; }  // one past the last cluster
    // Free clusters: FAT32's FSInfo count when it is plausible, else counted.
    uint32_t free_clusters() const;
    // The first read failure since load (0 when none).
    dosfs::Result error() const { return error_; }

    // The clusters of the chain starting at `first` (none for 0): 0, the
    // device's result, or DEVICE_ERROR for a chain that leaves the volume,
    // meets a free or bad cluster, loops, or is longer than `limit`.
    dosfs::Result chain(uint32_t first, std::vector<uint32_t>& out, uint32_t limit = 0xFFFFFFFF) const;
    // Takes `count` free clusters and links them into a chain (one
    // contiguous run when `contiguous` and there is one; exactly from
    // cluster `at` when at != 0). Empty when there is no room.
    std::vector<uint32_t> allocate(uint32_t count, bool contiguous, uint32_t at = 0);
    // Marks every cluster of the chain free.
    void release(const std::vector<uint32_t>& chain);

    // From here on changes can be undone: undo() puts every FAT sector (and
    // the free count) back as they were at the checkpoint; flush then
    // writes them back to the disk too.
    void checkpoint();
    void undo();

    // Writes the changed sectors to every FAT copy in use, then FAT32's
    // FSInfo; 0 or the device's result (what was written stays noted).
    dosfs::Result flush(SectorDevice& dev);

private:
    struct Sector {
        std::vector<uint8_t> now;
        std::vector<std::vector<uint8_t>> disk;  // as each FAT copy on the disk holds it
    };
    // Null after a read failure.
    Sector* sector(uint32_t index) const { return last_.at && last_.index == index ? last_.at : find_sector(index); }
    Sector* find_sector(uint32_t index) const;
    uint8_t byte(std::size_t offset) const {
        Sector* s = sector(uint32_t(offset >> sector_shift_));
        return s ? s->now[offset & (bpb_.bytes_per_sector - 1)] : 0xFF;
    }
    void put_byte(std::size_t offset, uint8_t value);
    uint32_t raw_get(uint32_t cluster) const;
    void note_undo(uint32_t index);

    // The sector found last: a walk over the table asks for the same one
    // hundreds of times. A copied table finds its own.
    struct LastSector {
        uint32_t index = 0;
        Sector* at = nullptr;
        LastSector() = default;
        LastSector(const LastSector&) {}
        LastSector& operator=(const LastSector& other) {
            if (this != &other) at = nullptr;
            return *this;
        }
    };

    SectorDevice* dev_ = nullptr;
    Bpb bpb_;
    mutable std::map<uint32_t, Sector> sectors_;
    mutable LastSector last_;
    mutable dosfs::Result error_ = 0;
    std::map<uint32_t, std::vector<uint8_t>> undo_;
    bool undo_on_ = false;
    uint32_t max_cluster_ = 0;
    unsigned sector_shift_ = 9;  // log2 of the sector size (a power of two): no division per entry
    // FAT32 FSInfo: what the disk holds and what it should hold.
    bool fsinfo_ = false;
    uint32_t free_count_ = FSINFO_UNKNOWN, next_free_ = FSINFO_UNKNOWN;
    uint32_t disk_free_ = FSINFO_UNKNOWN, disk_next_ = FSINFO_UNKNOWN;
    uint32_t undo_free_ = FSINFO_UNKNOWN, undo_next_ = FSINFO_UNKNOWN;
};

}  // namespace fat
