#include "platform/fat/sector_device.h"

#include <cerrno>
#include <cstring>

#include "platform/dos_types.h"

namespace fat {

using dosfs::critical;

int MemoryDisk::fire(std::map<uint32_t, Fault>& faults, uint32_t lba, uint32_t count) {
    for (uint64_t s = lba; s < uint64_t(lba) + count; ++s) {
        auto it = faults.find(uint32_t(s));
        if (it == faults.end()) continue;
        int result = it->second.result;
        if (it->second.once) faults.erase(it);
        return result;
    }
    return 0;
}

int MemoryDisk::read(uint32_t lba, uint32_t count, uint8_t* buf) {
    if (int r = fire(read_faults_, lba, count)) return r;
    if (uint64_t(lba) + count > sectors()) return critical(dosfs::C_SECTOR_NOT_FOUND);
    std::memcpy(buf, data_.data() + std::size_t(lba) * SECTOR_SIZE, std::size_t(count) * SECTOR_SIZE);
    reads_ += count;
    return 0;
}

int MemoryDisk::write(uint32_t lba, uint32_t count, const uint8_t* buf) {
    if (all_writes_) return all_writes_;
    if (int r = fire(write_faults_, lba, count)) return r;
    std::size_t end = std::size_t((uint64_t(lba) + count) * SECTOR_SIZE);
    if (end > data_.size()) data_.resize(end, 0);
    std::memcpy(data_.data() + std::size_t(lba) * SECTOR_SIZE, buf, std::size_t(count) * SECTOR_SIZE);
    writes_ += count;
    return 0;
}

void MemoryDisk::fail_read(uint32_t lba, int result, bool once) { read_faults_[lba] = {result, once}; }
void MemoryDisk::fail_write(uint32_t lba, int result, bool once) { write_faults_[lba] = {result, once}; }
void MemoryDisk::clear_faults() {
    read_faults_.clear();
    write_faults_.clear();
    all_writes_ = 0;
}

FileDisk::~FileDisk() {
    if (fd_ != os::NO_FILE) os::close(fd_);
}

int read_at(os::File fd, uint64_t offset, std::size_t len, uint8_t* buf) {
    std::size_t done = 0;
    if (int e = os::read_at(fd, offset, buf, len, done))
        return critical(e == os::NO_MEDIUM ? dosfs::C_NOT_READY : dosfs::C_READ_FAULT);
    std::memset(buf + done, 0, len - done);  // past the end of a file: zeros
    return 0;
}

int write_at(os::File fd, uint64_t offset, std::size_t len, const uint8_t* buf) {
    if (int e = os::write_at(fd, offset, buf, len)) {
        if (e == EROFS || e == EPERM || e == EACCES) return critical(dosfs::C_WRITE_PROTECT);
        if (e == os::NO_MEDIUM) return critical(dosfs::C_NOT_READY);
        return critical(dosfs::C_WRITE_FAULT);
    }
    return 0;
}

int FileDisk::read(uint32_t lba, uint32_t count, uint8_t* buf) {
    return read_at(fd_, uint64_t(lba) * SECTOR_SIZE, std::size_t(count) * SECTOR_SIZE, buf);
}

int FileDisk::write(uint32_t lba, uint32_t count, const uint8_t* buf) {
    if (!writable_) return critical(dosfs::C_WRITE_PROTECT);
    if (int r = write_at(fd_, uint64_t(lba) * SECTOR_SIZE, std::size_t(count) * SECTOR_SIZE, buf)) return r;
    if (lba + count > sectors_) sectors_ = lba + count;
    return 0;
}

int FileDisk::resize(uint32_t sectors) {
    if (!writable_) return critical(dosfs::C_WRITE_PROTECT);
    if (os::resize(fd_, uint64_t(sectors) * SECTOR_SIZE) != 0) return critical(dosfs::C_WRITE_FAULT);
    sectors_ = sectors;
    return 0;
}

int FileDisk::sync() {
    if (writable_ && os::sync(fd_) != 0) return critical(dosfs::C_WRITE_FAULT);
    return 0;
}

}  // namespace fat
