// The bytes under a disk image: a host file or block device, or memory
// (tests, the fuzzer). Results are those of dos_types.h: 0 or critical(code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace disk {

class ByteStore {
public:
    virtual ~ByteStore() = default;
    // Reads len bytes at offset; what lies past the end reads as zeros.
    virtual int read(uint64_t offset, std::size_t len, uint8_t* buf) = 0;
    // Writes len bytes at offset (a file grows when written past its end);
    // critical(C_WRITE_PROTECT) when the store was opened read-only.
    virtual int write(uint64_t offset, std::size_t len, const uint8_t* buf) = 0;
    virtual uint64_t size() const = 0;
    virtual bool writable() const = 0;
    // Writes out what the system holds back (block devices); 0 or a critical result.
    virtual int sync() { return 0; }
};

class MemoryStore : public ByteStore {
public:
    explicit MemoryStore(std::vector<uint8_t> bytes, bool writable = true)
        : bytes_(std::move(bytes)), writable_(writable) {}
    int read(uint64_t offset, std::size_t len, uint8_t* buf) override;
    int write(uint64_t offset, std::size_t len, const uint8_t* buf) override;
    uint64_t size() const override { return bytes_.size(); }
    bool writable() const override { return writable_; }
    std::vector<uint8_t>& bytes() { return bytes_; }
    // Writes past this size fail (critical(C_WRITE_FAULT)): a full disk, and
    // a bound on what a fuzzed image can make the store grow to.
    void set_limit(uint64_t bytes) { limit_ = bytes; }

private:
    std::vector<uint8_t> bytes_;
    bool writable_;
    uint64_t limit_ = uint64_t(1) << 40;
};

// A regular file or a block device. Opened for reading and writing, or
// read-only when the file, the device or its file system refuses writes.
class FileStore : public ByteStore {
public:
    ~FileStore() override;
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;
    // 0 with store set, or the error of the failure (os.h: ENOENT, EACCES,
    // EISDIR for a folder, ENODEV for anything that is neither file nor device).
    static int open(const std::string& path, std::unique_ptr<FileStore>& store);
    int read(uint64_t offset, std::size_t len, uint8_t* buf) override;
    int write(uint64_t offset, std::size_t len, const uint8_t* buf) override;
    uint64_t size() const override { return size_; }
    bool writable() const override { return writable_; }
    // Block devices only: an image file goes through the page cache like any file.
    int sync() override;
    bool block_device() const { return block_; }

private:
    FileStore(os::File fd, bool writable, bool block, uint64_t size)
        : fd_(fd), writable_(writable), block_(block), size_(size) {}
    os::File fd_;
    bool writable_;
    bool block_;
    uint64_t size_;
};

}  // namespace disk
