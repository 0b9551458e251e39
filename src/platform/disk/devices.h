// Sector devices stacked on a disk image: the image's data area (raw, or
// a fixed VHD without its footer), a dynamic VHD's blocks, and a partition
// window on either. Every layer checks its bounds: a sector outside it is
// critical(C_SECTOR_NOT_FOUND), and nothing is written outside.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/disk/store.h"
#include "platform/fat/sector_device.h"

namespace disk {

// `sectors` sectors of the store from byte `base` on.
class RawDevice : public fat::SectorDevice {
public:
    RawDevice(ByteStore& store, uint64_t base, uint32_t sectors) : store_(store), base_(base), sectors_(sectors) {}
    int read(uint32_t lba, uint32_t count, uint8_t* buf) override;
    int write(uint32_t lba, uint32_t count, const uint8_t* buf) override;
    uint32_t sectors() const override { return sectors_; }

private:
    ByteStore& store_;
    uint64_t base_;
    uint32_t sectors_;
};

// Sectors [start, start + count) of the device below, numbered from 0.
class PartitionDevice : public fat::SectorDevice {
public:
    // The window must lie inside the device (see fits()).
    PartitionDevice(fat::SectorDevice& below, uint32_t start, uint32_t count)
        : below_(below), start_(start), count_(count) {}
    static bool fits(const fat::SectorDevice& below, uint64_t start, uint64_t count) {
        return count > 0 && start + count <= below.sectors();
    }
    int read(uint32_t lba, uint32_t count, uint8_t* buf) override;
    int write(uint32_t lba, uint32_t count, const uint8_t* buf) override;
    uint32_t sectors() const override { return count_; }

private:
    fat::SectorDevice& below_;
    uint32_t start_;
    uint32_t count_;
};

// The big-endian numbers and checksum of the VHD format.
uint32_t be32(const uint8_t* p);
uint64_t be64(const uint8_t* p);
void put_be32(uint8_t* p, uint32_t v);
// One's complement of the byte sum, the checksum field (4 bytes at
// checksum_at) counted as zeros.
uint32_t vhd_checksum(const uint8_t* data, std::size_t len, std::size_t checksum_at);

// A dynamic VHD: the footer (copied at 0 and at the end), the dynamic
// header, the block allocation table and blocks of a sector bitmap plus
// data. An unallocated block reads as zeros; a sector whose bitmap bit is
// clear too. Writing into an unallocated block allocates it where the
// footer was: the footer first goes to the new end, then the bitmap and
// the data are written, and the table entry last, so an interrupted write
// leaves a valid image without the new block.
class VhdDynamic : public fat::SectorDevice {
public:
    // Checks the header and the table against the file; 0 with dev set,
    // else a description of what is wrong.
    static std::string open(ByteStore& store, const uint8_t footer[512], std::unique_ptr<VhdDynamic>& dev);
    int read(uint32_t lba, uint32_t count, uint8_t* buf) override;
    int write(uint32_t lba, uint32_t count, const uint8_t* buf) override;
    uint32_t sectors() const override { return sectors_; }

private:
    explicit VhdDynamic(ByteStore& store) : store_(store) {}
    // The sector bitmap of an allocated block, read once.
    int bitmap(uint32_t block, std::vector<uint8_t>*& out);
    int allocate(uint32_t block);

    ByteStore& store_;
    uint8_t footer_[512] = {};
    uint64_t bat_offset_ = 0;
    uint32_t block_sectors_ = 0;   // data sectors per block
    uint32_t bitmap_sectors_ = 0;  // sectors of each block's bitmap
    uint32_t sectors_ = 0;
    uint64_t end_ = 0;  // where the footer at the end starts
    std::vector<uint32_t> bat_;
    std::map<uint32_t, std::vector<uint8_t>> bitmaps_;
};

}  // namespace disk
