/*
 * Implements byte stores in memory and over a file or block device. A write to either is refused
 * with a critical result when the store is read-only, and can otherwise make it longer.
 * FileStore::open finds out the size and whether writing is possible, which the later calls rely
 * on.
 */
#include "platform/disk/store.h"

#include <cerrno>
#include <cstring>

#include "platform/dos_types.h"
#include "platform/fat/sector_device.h"

namespace disk {

using dosfs::critical;

int MemoryStore::read(uint64_t offset, std::size_t len, uint8_t* buf) {
    // Zeros first, so that what lies past the end reads as zeros: 512 bytes at 768 of a 1000-byte
    // store are 232 copied and 280 zeros.
    std::memset(buf, 0, len);
    if (offset < bytes_.size()) {
        std::size_t n = std::size_t(std::min<uint64_t>(len, bytes_.size() - offset));
        std::memcpy(buf, bytes_.data() + offset, n);
    }
    return 0;
}

int MemoryStore::write(uint64_t offset, std::size_t len, const uint8_t* buf) {
    if (!writable_) return critical(dosfs::C_WRITE_PROTECT);
    // Compared by subtraction, as offset + len could wrap; the first test keeps the subtraction
    // from going below zero.
    if (offset > limit_ || len > limit_ - offset) return critical(dosfs::C_WRITE_FAULT);
    if (offset + len > bytes_.size()) bytes_.resize(std::size_t(offset + len), 0);
    std::memcpy(bytes_.data() + offset, buf, len);
    return 0;
}

FileStore::~FileStore() {
    if (fd_ != os::NO_FILE) os::close(fd_);
}

int FileStore::open(const std::string& path, std::unique_ptr<FileStore>& store) {
    os::Info st;
    // Failures in here are returned as system error numbers, not as critical() results.
    if (int e = os::stat(path, st)) return e;
    if (st.kind == os::Kind::Folder) return EISDIR;
    bool block = st.kind == os::Kind::Device;
    if (!block && st.kind != os::Kind::File) return ENODEV;
    bool writable = true;
    os::File fd = os::NO_FILE;
    int e = os::open(path, os::READ_WRITE, fd);
    // Only a refusal of write access leads to a second try for reading; other errors are final.
    if (e == EACCES || e == EROFS || e == EPERM) {
        writable = false;
        e = os::open(path, os::READ, fd);
    }
    if (e) return e;
    uint64_t size = st.size;
    if (block) {
        bool read_only = false;
        uint64_t bytes = 0;
        if (int de = os::device_size(fd, bytes, read_only)) {
            // No FileStore owns the handle yet, so it is closed by hand.
            os::close(fd);
            return de;
        }
        // A device may open for writing and still report itself read-only.
        if (read_only) writable = false;
        size = bytes;
    }
    store.reset(new FileStore(fd, writable, block, size));
    return 0;
}

int FileStore::read(uint64_t offset, std::size_t len, uint8_t* buf) { return fat::read_at(fd_, offset, len, buf); }

int FileStore::write(uint64_t offset, std::size_t len, const uint8_t* buf) {
    if (!writable_) return critical(dosfs::C_WRITE_PROTECT);
    if (int r = fat::write_at(fd_, offset, len, buf)) return r;
    if (offset + len > size_) size_ = offset + len;
    return 0;
}

int FileStore::sync() {
    // Ordinary files return 0 without being synced.
    if (block_ && writable_ && os::sync(fd_) != 0) return critical(dosfs::C_WRITE_FAULT);
    return 0;
}

}  // namespace disk
