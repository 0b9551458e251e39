// Drive locks on a POSIX system: open-file-description locks over the
// whole file, and flock, which also holds a folder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/os.h"

namespace os {

namespace {

constexpr int MAX_LOCKS = 4;
int held[MAX_LOCKS] = {-1, -1, -1, -1};
// A file made only to be held: its path, deleted at release if still empty.
char created[4096] = "";
int created_fd = -1;

void keep(int fd) {
    for (int& h : held)
        if (h < 0) {
            h = fd;
            return;
        }
}

}  // namespace

LockResult lock_drive(const std::string& path, bool create_missing, int& err) {
    err = 0;
    bool made = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
        // A file or device: opened again for writing, to take a write lock.
        int rw = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (rw >= 0) {
            ::close(fd);
            fd = rw;
        }
    } else if (fd < 0 && errno == ENOENT && create_missing && path.size() < sizeof created) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        made = fd >= 0;
    }
    // What cannot be opened cannot be written either: the drive itself
    // reports it to the run as DOS would.
    if (fd < 0) return LockResult::Held;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        return LockResult::Failed;
    }
    if (!S_ISDIR(st.st_mode)) {
        int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
        struct flock fl {};
        fl.l_type = mode == O_RDONLY ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file, however it grows
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            err = errno;
            ::close(fd);
            if (made) ::unlink(path.c_str());
            return err == EAGAIN || err == EACCES ? LockResult::InUse : LockResult::Failed;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        ::close(fd);
        if (made) ::unlink(path.c_str());
        return err == EWOULDBLOCK ? LockResult::InUse : LockResult::Failed;
    }
    if (made) {
        std::memcpy(created, path.c_str(), path.size() + 1);
        created_fd = fd;
    }
    keep(fd);
    return LockResult::Held;
}

void release_drive_locks() {
    if (created_fd >= 0) {
        struct stat st {};
        if (::fstat(created_fd, &st) == 0 && st.st_size == 0) ::unlink(created);
        created_fd = -1;
    }
    for (int& h : held)
        if (h >= 0) {
            ::close(h);
            h = -1;
        }
}

}  // namespace os
