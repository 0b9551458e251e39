// The file allocation table of a FAT12 volume, held in memory while one
// operation runs and written back sector by sector to every FAT copy.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fat/boot_sector.h"
#include "platform/fat/sector_device.h"

namespace fat {

constexpr uint16_t FAT_FREE = 0, FAT_BAD = 0xFF7, FAT_EOC = 0xFFF;

class FatTable {
public:
    // Reads the first FAT copy of the volume `bpb` describes; 0 or the device's result.
    int load(SectorDevice& dev, const Bpb& bpb);
    // Starts an empty table for formatting: media byte in entry 0, entry 1 end-of-chain.
    void init(const Bpb& bpb);

    uint16_t get(uint32_t cluster) const;
    void set(uint32_t cluster, uint16_t value);
    // True for a number that names a data cluster of this volume.
    bool valid(uint32_t cluster) const { return cluster >= 2 && cluster < max_cluster_; }
    uint32_t max_cluster() const { return max_cluster_; }  // one past the last cluster
    uint32_t free_clusters() const;

    // The clusters of the chain starting at `first` (none for 0): 0, or
    // DEVICE_ERROR for a chain that leaves the volume, meets a free or bad
    // cluster, or loops.
    int chain(uint32_t first, std::vector<uint32_t>& out) const;
    // Takes `count` free clusters and links them into a chain (first-fit;
    // one contiguous run when `contiguous` and there is one; exactly from
    // cluster `at` when at != 0). Empty when there is no room.
    std::vector<uint32_t> allocate(uint32_t count, bool contiguous, uint32_t at = 0);
    // Marks every cluster of the chain free.
    void release(const std::vector<uint32_t>& chain);

    // Writes the sectors that differ from what the disk holds to every FAT
    // copy; 0 or the device's result (what was written stays noted).
    int flush(SectorDevice& dev);
    // The table's bytes; assigning them back and flushing undoes changes.
    const std::vector<uint8_t>& bytes() const { return table_; }
    void assign(const std::vector<uint8_t>& bytes) { table_ = bytes; }

private:
    Bpb bpb_;
    std::vector<uint8_t> table_;    // as it is now
    std::vector<std::vector<uint8_t>> copies_;  // as each FAT copy on the disk holds it
    uint32_t max_cluster_ = 0;
};

}  // namespace fat
