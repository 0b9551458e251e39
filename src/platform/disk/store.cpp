#include "platform/disk/store.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_types.h"
#include "platform/fat/sector_device.h"

namespace disk {

using dosfs::critical;

int MemoryStore::read(uint64_t offset, std::size_t len, uint8_t* buf) {
    std::memset(buf, 0, len);
    if (offset < bytes_.size()) {
        std::size_t n = std::size_t(std::min<uint64_t>(len, bytes_.size() - offset));
        std::memcpy(buf, bytes_.data() + offset, n);
    }
    return 0;
}

int MemoryStore::write(uint64_t offset, std::size_t len, const uint8_t* buf) {
    if (!writable_) return critical(dosfs::C_WRITE_PROTECT);
    if (offset > limit_ || len > limit_ - offset) return critical(dosfs::C_WRITE_FAULT);
    if (offset + len > bytes_.size()) bytes_.resize(std::size_t(offset + len), 0);
    std::memcpy(bytes_.data() + offset, buf, len);
    return 0;
}

FileStore::~FileStore() {
    if (fd_ >= 0) ::close(fd_);
}

int FileStore::open(const std::string& path, std::unique_ptr<FileStore>& store) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    bool block = S_ISBLK(st.st_mode);
    if (!block && !S_ISREG(st.st_mode)) return ENODEV;
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return errno;
    uint64_t size = uint64_t(st.st_size);
    if (block) {
        int ro = 0;
        if (::ioctl(fd, BLKROGET, &ro) == 0 && ro) writable = false;
        unsigned long long bytes = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
            int e = errno;
            ::close(fd);
            return e;
        }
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
    if (block_ && writable_ && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        return critical(dosfs::C_WRITE_FAULT);
    return 0;
}

}  // namespace disk
