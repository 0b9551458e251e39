// Drive locks on a POSIX system: open-file-description locks over the
// whole file, and flock, which also holds a folder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/os/posix/posix.h"

namespace os {

namespace {

constexpr int MAX_LOCKS = 4;
int held[MAX_LOCKS] = {-1, -1, -1, -1};
// Each held descriptor's path as given, its access mode and its kind
// (S_IFREG, S_IFDIR, ...); never read in an interrupt handler.
std::string held_path[MAX_LOCKS];
int held_mode[MAX_LOCKS];
mode_t held_kind[MAX_LOCKS];
// A file made only to be held: its path, deleted at release if still empty.
char created[4096] = "";
int created_fd = -1;

void keep(int fd, const std::string& path, int mode, const struct stat& st) {
    for (int i = 0; i < MAX_LOCKS; ++i)
        if (held[i] < 0) {
            held_path[i] = path;
            held_mode[i] = mode;
            held_kind[i] = st.st_mode & S_IFMT;
            held[i] = fd;
            return;
        }
}

}  // namespace

LockResult lock_drive(const std::string& path, bool create_missing, int& err, bool qemu_locks) {
    err = 0;
    bool made = false;
    int mode = O_RDONLY;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    bool known = fd >= 0 && ::fstat(fd, &st) == 0;  // st is of fd
    if (known && !S_ISDIR(st.st_mode)) {
        // A file or device: opened again for writing, to take a write lock.
        int rw = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (rw >= 0) {
            ::close(fd);
            fd = rw;
            mode = O_RDWR;
            known = false;
        }
    } else if (fd < 0 && errno == ENOENT && create_missing && path.size() < sizeof created) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        made = fd >= 0;
        mode = O_RDWR;
    }
    // What cannot be opened cannot be written either: the drive itself
    // reports it to the run as DOS would.
    if (fd < 0) return LockResult::Held;
    if (!known && ::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        return LockResult::Failed;
    }
    if (!S_ISDIR(st.st_mode) && !qemu_locks) {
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
    keep(fd, path, mode, st);
    return LockResult::Held;
}

namespace posix {

int held_drive(const std::string& path, int& access_mode) {
    for (int i = 0; i < MAX_LOCKS; ++i)
        if (held[i] >= 0 && held_kind[i] == S_IFREG && held_path[i] == path) {
            access_mode = held_mode[i];
            return held[i];
        }
    return -1;
}

Place place_of(const std::string& path) {
    for (int i = 0; i < MAX_LOCKS; ++i) {
        if (held[i] < 0 || held_kind[i] != S_IFDIR) continue;
        const std::string& base = held_path[i];
        std::size_t n = base.size();
        if (n == 0) continue;
        while (n > 1 && base[n - 1] == '/') --n;  // "c/" is "c"; "/" stays
        if (path.compare(0, n, base, 0, n) != 0) continue;
        std::size_t at = n;
        if (base[n - 1] != '/') {  // the prefix must end at a separator
            if (at < path.size() && path[at] != '/') continue;
        }
        while (at < path.size() && path[at] == '/') ++at;
        return {held[i], at < path.size() ? path.c_str() + at : "."};
    }
    return {AT_FDCWD, path.c_str()};
}

}  // namespace posix

void release_drive_locks() {
    stop_server();  // the image closed by its server before it is free
    if (created_fd >= 0) {
        // Only while the name still leads to the file made, not to what
        // was put in its place meanwhile.
        struct stat st {};
        struct stat named {};
        if (::fstat(created_fd, &st) == 0 && st.st_size == 0 && ::lstat(created, &named) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            ::unlink(created);
        created_fd = -1;
    }
    for (int& h : held)
        if (h >= 0) {
            ::close(h);
            h = -1;
        }
}

}  // namespace os
