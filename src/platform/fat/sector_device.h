// The narrow seam between the FAT code and the medium: whole 512-byte
// sectors by number. Results are those of dos_types.h: 0, or critical(code)
// for a fault of the medium (not ready, write-protected, read/write fault).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace fat {

constexpr unsigned SECTOR_SIZE = 512;

class SectorDevice {
public:
    virtual ~SectorDevice() = default;
    // Reads count sectors from lba into buf (count * 512 bytes); 0 or a critical result.
    virtual int read(uint32_t lba, uint32_t count, uint8_t* buf) = 0;
    // Writes count sectors from buf at lba; 0 or a critical result.
    virtual int write(uint32_t lba, uint32_t count, const uint8_t* buf) = 0;
    // Number of sectors the medium holds now.
    virtual uint32_t sectors() const = 0;
};

// A disk in memory, for tests. Grows on writes past its end (like an image
// file being formatted) unless fixed. Faults can be set per sector.
class MemoryDisk : public SectorDevice {
public:
    explicit MemoryDisk(uint32_t sectors = 0) : data_(std::size_t(sectors) * SECTOR_SIZE, 0) {}
    int read(uint32_t lba, uint32_t count, uint8_t* buf) override;
    int write(uint32_t lba, uint32_t count, const uint8_t* buf) override;
    uint32_t sectors() const override { return uint32_t(data_.size() / SECTOR_SIZE); }

    // Makes reads (or writes) of sector lba fail with `result` (e.g.
    // critical(C_WRITE_FAULT)); a one-shot fault clears after it fired once.
    void fail_read(uint32_t lba, int result, bool once);
    void fail_write(uint32_t lba, int result, bool once);
    // Makes every write fail with `result` (0 clears): a write-protected disk.
    void fail_all_writes(int result) { all_writes_ = result; }
    void clear_faults();
    // How many sector writes were carried out (faulted ones not counted).
    std::size_t writes_done() const { return writes_; }
    // How many sectors were read.
    std::size_t reads_done() const { return reads_; }

    std::vector<uint8_t>& bytes() { return data_; }
    const std::vector<uint8_t>& bytes() const { return data_; }

private:
    struct Fault {
        int result;
        bool once;
    };
    static int fire(std::map<uint32_t, Fault>& faults, uint32_t lba, uint32_t count);
    std::vector<uint8_t> data_;
    std::map<uint32_t, Fault> read_faults_, write_faults_;
    int all_writes_ = 0;
    std::size_t writes_ = 0, reads_ = 0;
};

// Positional reads and writes of a file or block device, with the medium's
// faults as critical results. Bytes past the end of a file read as zeros.
int read_at(os::File fd, uint64_t offset, std::size_t len, uint8_t* buf);
int write_at(os::File fd, uint64_t offset, std::size_t len, const uint8_t* buf);

// An image file or a block device opened by the caller. Reads past the end
// of a file read as zeros; writes extend it.
class FileDisk : public SectorDevice {
public:
    // fd: an open file the disk takes over; writable: opened for writing
    // (else writes give write-protect); sectors: the medium's size.
    FileDisk(os::File fd, bool writable, uint32_t sectors) : fd_(fd), writable_(writable), sectors_(sectors) {}
    ~FileDisk() override;
    FileDisk(const FileDisk&) = delete;
    FileDisk& operator=(const FileDisk&) = delete;
    int read(uint32_t lba, uint32_t count, uint8_t* buf) override;
    int write(uint32_t lba, uint32_t count, const uint8_t* buf) override;
    uint32_t sectors() const override { return sectors_; }
    // Cuts or extends a regular file to exactly `sectors` sectors; 0 or a critical result.
    int resize(uint32_t sectors);
    // Writes out what the system holds for the medium; 0 or critical(C_WRITE_FAULT).
    int sync();

private:
    os::File fd_;
    bool writable_;
    uint32_t sectors_;
};

}  // namespace fat
