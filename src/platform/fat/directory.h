// Directories of a FAT volume: 32-byte entries, 8.3 names, the fixed root
// directory of FAT12/16, and directories that are cluster chains (every
// FAT32 directory, the root included).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_types.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/fat_table.h"
#include "platform/fat/sector_device.h"

namespace fat {

constexpr unsigned ENTRY_SIZE = 32;
constexpr uint8_t ENTRY_END = 0x00, ENTRY_DELETED = 0xE5;
constexpr unsigned ATTR_LONG_NAME = 0x0F;
// No directory holds more entries than this (2 MB).
constexpr uint32_t MAX_DIR_ENTRIES = 65536;

// One stored 32-byte entry.
struct RawEntry {
    uint8_t* p;
    bool fat32 = false;  // the first cluster's high half is stored too
    bool end() const { return p[0] == ENTRY_END; }
    bool deleted() const { return p[0] == ENTRY_DELETED; }
    bool long_name() const { return (p[11] & 0x3F) == ATTR_LONG_NAME; }
    unsigned attributes() const { return p[11]; }
    uint32_t first_cluster() const {
        uint32_t lo = unsigned(p[26]) | unsigned(p[27]) << 8;
        return fat32 ? lo | (uint32_t(p[20]) | uint32_t(p[21]) << 8) << 16 : lo;
    }
    uint32_t size() const { return p[28] | uint32_t(p[29]) << 8 | uint32_t(p[30]) << 16 | uint32_t(p[31]) << 24; }
    void set_attributes(unsigned a) { p[11] = uint8_t(a); }
    void set_first_cluster(uint32_t c);
    void set_size(uint32_t size);
    // Sets the modification time and date, the last access date, and the
    // creation ones when `created`, from the clock (dosfs::now()).
    void stamp(bool created);
};

// The checksum of an 8.3 name that its long-name entries carry.
uint8_t long_name_checksum(const uint8_t name[11]);

// The 11-byte stored form of one path component, upper-cased and cut to
// 8.3 as DOS does ("readme.text" -> "README  TEX"). False for a name DOS
// refuses (empty, two dots, a forbidden character, ".", "..").
bool to_stored_name(const std::string& component, uint8_t out[11]);
// The DOS form of a stored name: "README.TEX", "GAMES", "." (a volume
// label entry gives its name with a dot after 8 characters, as DOS does).
std::string from_stored_name(const uint8_t name[11]);

// A directory read whole into memory: its sectors and their bytes.
class Directory {
public:
    // Reads the root (first_cluster 0) or the subdirectory starting at
    // first_cluster; 0, the device's result, or DEVICE_ERROR for a damaged
    // chain (loops, leaves the volume, longer than a directory can be).
    dosfs::Result load(SectorDevice& dev, const Bpb& bpb, const FatTable& fat, uint32_t first_cluster);
    bool root() const { return first_cluster_ == 0; }
    // 0 for the root (as ".." entries name it), even on FAT32.
    uint32_t first_cluster() const { return first_cluster_; }
    // The first cluster of the chain the directory is stored in (0 for a fixed root).
    uint32_t chain_start() const { return chain_start_; }
    // True when the directory is a cluster chain that can grow.
    bool growable() const { return chain_start_ != 0; }
    std::size_t count() const { return std::min(data_.size() / ENTRY_SIZE, limit_); }
    RawEntry entry(std::size_t i) { return RawEntry{data_.data() + i * ENTRY_SIZE, fat32_}; }
    // Index of the live file or directory entry with this stored name
    // (volume labels, deleted and long-name entries skipped); -1 when none.
    long find(const uint8_t name[11]);
    // Index of the first entry free for a new file; -1 when the directory is full.
    long free_slot();
    // Writes the sector holding entry i; 0 or the device's result.
    dosfs::Result write_entry(SectorDevice& dev, std::size_t i);
    // Adds `cluster` (already zeroed on disk) to the end, in memory.
    void extend(const Bpb& bpb, uint32_t cluster);

private:
    std::vector<uint32_t> lbas_;  // logical sectors
    std::vector<uint8_t> data_;
    uint32_t first_cluster_ = 0, chain_start_ = 0;
    unsigned bytes_per_sector_ = 512;
    bool fat32_ = false;
    std::size_t limit_ = SIZE_MAX;  // a fixed root holds only as many entries as its BPB says
};

}  // namespace fat
