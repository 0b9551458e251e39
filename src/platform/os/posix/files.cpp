// Files and devices on a POSIX system (block devices as Linux gives them).
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/posix/posix.h"

namespace os {

using posix::error;
using posix::fd;

// NO_MEDIUM lies outside the errno range, so strerror gets the system's own code for it.
std::string error_text(int e) { return std::strerror(e == NO_MEDIUM ? ENOMEDIUM : e); }

namespace {

// The one place where stat results become an Info, so that a path, an open file and a held file
// are all described alike. Only block devices count as Device; a character device, FIFO or socket
// is Other.
void fill(const struct stat& st, Info& info) {
    info.kind = S_ISREG(st.st_mode)   ? Kind::File
                : S_ISDIR(st.st_mode) ? Kind::Folder
                : S_ISBLK(st.st_mode) ? Kind::Device
                                      : Kind::Other;
    info.size = static_cast<std::uint64_t>(st.st_size);
    // Any one of the three write bits is enough; whether this process may write is not asked.
    info.writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    info.volume = st.st_dev;
    info.node = st.st_ino;
    // st_rdev names the device itself, while st_dev above names the file system its node lies on.
    info.device = st.st_rdev;
}

// A file the run holds locked is reached through the lock's descriptor:
// what the run checked and locked is what it reads and writes, whatever
// the name leads to meanwhile. It is a regular file (held_drive).
int open_held(int held, int held_mode, unsigned flags, File& file, Info* info) {
    // READ is 0 and cannot be tested as a bit, so a wish to write is recognised by the other two.
    if ((flags & (WRITE | READ_WRITE)) && held_mode == O_RDONLY) return EACCES;  // as opening it to write would
    struct stat st {};
    // Done before the duplicate is made, so that a failure here leaves no descriptor to close.
    if (info && ::fstat(held, &st) != 0) return error(errno);
    // The caller gets a descriptor of its own to close, and the held one stays open. Both share
    // one file position, so a read or write at the position through one moves the other too.
    int f = ::fcntl(held, F_DUPFD_CLOEXEC, 0);
    if (f < 0) return error(errno);
    if (info) fill(st, *info);
    file = f;
    return 0;
}

}  // namespace

int open(const std::string& path, unsigned flags, File& file, Info* info) {
    int held_mode = 0;
    // An exclusive open skips the held file: it has to go by the name itself, and fail with EEXIST
    // when that is taken.
    int held = (flags & EXCLUSIVE) ? -1 : posix::held_drive(path, held_mode);
    if (held >= 0) return open_held(held, held_mode, flags, file, info);
    posix::Place at = posix::place_of(path);
    // READ_WRITE wins when WRITE is set as well; with neither, the file is opened to read.
    int how = (flags & READ_WRITE) ? O_RDWR : (flags & WRITE) ? O_WRONLY : O_RDONLY;
    if (flags & CREATE) how |= O_CREAT;
    if (flags & EXCLUSIVE) how |= O_EXCL | O_NOFOLLOW;
    struct stat st {};
    if (flags & FILE_ONLY) {
        // A FIFO, device or socket is no file, and opening it must not wait.
        if (::fstatat(at.dir, at.name, &st, 0) == 0 && !S_ISREG(st.st_mode)) return ENODEV;
        // Covers the moment between the check above and the open: should a FIFO take the name
        // meanwhile, opening it still does not wait. The fstat after the open then judges what was
        // really opened.
        how |= O_NONBLOCK;
    }
    int f = ::openat(at.dir, at.name, how | O_NOCTTY | O_CLOEXEC, 0666);
    // ENXIO is what opening a socket gives, or a FIFO without a reader when writing; for FILE_ONLY
    // both simply mean "not a file".
    if (f < 0) return error(errno == ENXIO && (flags & FILE_ONLY) ? ENODEV : errno);
    // O_NONBLOCK stays: a regular file's reads and writes never wait anyway.
    if ((flags & FILE_ONLY) && (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(f);
        return ENODEV;
    }
    if (info) {
        // With FILE_ONLY, st was already filled from the open descriptor by the check above.
        if (!(flags & FILE_ONLY) && ::fstat(f, &st) != 0) {
            // Kept aside because close may change errno.
            int e = errno;
            ::close(f);
            return error(e);
        }
        fill(st, *info);
    }
    file = f;
    return 0;
}

int close(File file) { return ::close(fd(file)) == 0 ? 0 : error(errno); }

// A single read, repeated only when a signal interrupts it: got may be less than n before the end
// of the file, as on a pipe. Only got == 0 with n above 0 means the end.
int read(File file, void* buf, std::size_t n, std::size_t& got) {
    got = 0;
    for (;;) {
        ssize_t k = ::read(fd(file), buf, n);
        if (k >= 0) return got = static_cast<std::size_t>(k), 0;
        if (errno != EINTR) return error(errno);
    }
}

int write(File file, const void* buf, std::size_t n) {
    const char* p = static_cast<const char*>(buf);
    // The system may take only part of the data, so the rest is offered again until nothing is
    // left.
    while (n) {
        ssize_t k = ::write(fd(file), p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return error(errno);
        // No progress without an error would otherwise loop forever.
        if (k == 0) return ENOSPC;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return 0;
}

int rewind(File file) { return ::lseek(fd(file), 0, SEEK_SET) == 0 ? 0 : error(errno); }

int resize(File file, std::uint64_t size) {
    return ::ftruncate(fd(file), static_cast<off_t>(size)) == 0 ? 0 : error(errno);
}

// Unlike read, this goes on until len bytes are in, and pread leaves the file position alone. A
// short file is no error: asking for 512 bytes at offset 1000 of a 1024-byte file gives 0 with got
// = 24.
int read_at(File file, std::uint64_t offset, void* buf, std::size_t len, std::size_t& got) {
    auto* p = static_cast<char*>(buf);
    got = 0;
    while (got < len) {
        ssize_t n = ::pread(fd(file), p + got, len - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return error(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

// The counterpart of read_at: partial writes continue at offset + done, and the file position does
// not move.
int write_at(File file, std::uint64_t offset, const void* buf, std::size_t len) {
    const auto* p = static_cast<const char*>(buf);
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = ::pwrite(fd(file), p + done, len - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return error(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int sync(File file) {
    // EINVAL means the descriptor is of a kind that cannot be synced, and EROFS that it lies on a
    // read-only system; neither counts as a failure.
    if (::fsync(fd(file)) == 0 || errno == EINVAL || errno == EROFS) return 0;
    return error(errno);
}

int stat(const std::string& path, Info& info) {
    struct stat st {};
    int held_mode = 0;
    // A held file is described through its lock's descriptor, as open does, so both speak of the
    // same file even if the name now leads elsewhere.
    if (int held = posix::held_drive(path, held_mode); held >= 0) {
        if (::fstat(held, &st) != 0) return error(errno);
    } else {
        posix::Place at = posix::place_of(path);
        if (::fstatat(at.dir, at.name, &st, 0) != 0) return error(errno);
    }
    fill(st, info);
    return 0;
}

int stat(File file, Info& info) {
    struct stat st {};
    if (::fstat(fd(file), &st) != 0) return error(errno);
    fill(st, info);
    return 0;
}

int device_size(File file, std::uint64_t& bytes, bool& read_only) {
    int ro = 0;
    // A device that does not answer this query counts as writable; only the size query below can
    // make the call fail.
    read_only = ::ioctl(fd(file), BLKROGET, &ro) == 0 && ro;
    unsigned long long size = 0;
    if (::ioctl(fd(file), BLKGETSIZE64, &size) != 0) return error(errno);
    bytes = size;
    return 0;
}

int remove(const std::string& path) {
    posix::Place at = posix::place_of(path);
    // Without AT_REMOVEDIR a folder is refused, and a link is removed itself, not its target.
    return ::unlinkat(at.dir, at.name, 0) == 0 ? 0 : error(errno);
}

int rename(const std::string& from, const std::string& to) {
    posix::Place a = posix::place_of(from), b = posix::place_of(to);
    return ::renameat(a.dir, a.name, b.dir, b.name) == 0 ? 0 : error(errno);
}

int make_folder(const std::string& path) {
    posix::Place at = posix::place_of(path);
    return ::mkdirat(at.dir, at.name, 0777) == 0 ? 0 : error(errno);
}

int list_folder(const std::string& path, const std::function<void(const char* name, bool link, bool folder)>& fn) {
    posix::Place at = posix::place_of(path);
    int dir = ::openat(at.dir, at.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return error(errno);
    // Filled by the kernel with dirent64 records, whose 64-bit fields need the alignment. Each
    // call returns whole records only.
    alignas(8) char buf[4096];
    for (;;) {
        ssize_t n = ::getdents64(dir, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int e = n < 0 ? errno : 0;
            ::close(dir);
            return e ? error(e) : 0;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buf + at);
            // Records vary in length, so d_reclen leads to the next one. This at is the offset in
            // buf and hides the Place above.
            at += d->d_reclen;
            const char* name = d->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            bool link = d->d_type == DT_LNK, folder = d->d_type == DT_DIR;
            struct stat st {};
            // Not every file system tells the type here.
            if (d->d_type == DT_UNKNOWN && ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                link = S_ISLNK(st.st_mode);
                folder = S_ISDIR(st.st_mode);
            }
            // Looked up again with the link followed; a link whose target is missing counts as no
            // folder.
            if (link) folder = ::fstatat(dir, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            fn(name, link, folder);
        }
    }
}

bool is_separator(char c) { return c == '/'; }

const char SEPARATOR = '/';

namespace {

// An absolute path with "", "." and ".." components taken out (never
// above the root).
std::string normal(const std::string& path) {
    // Works on the text alone: "/a//b/../c/." collects a and b, drops b at "..", adds c and gives
    // "/a/c". A ".." after a link therefore removes the link's name and does not go to its
    // target's parent.
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string from_current_folder(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string here;
    // ERANGE means the buffer was too small, so it doubles from 256 bytes up to 1 MiB; any other
    // error ends the search.
    for (std::size_t size = 256; here.empty() && size <= (1u << 20); size *= 2) {
        std::vector<char> buf(size);
        if (::getcwd(buf.data(), size))
            here = buf.data();
        else if (errno != ERANGE)
            break;
    }
    return here + "/" + path;
}

}  // namespace

std::string absolute(const std::string& path) { return normal(from_current_folder(path)); }

namespace {

// The path the system resolved for an open descriptor, as /proc gives it:
// one look instead of a readlink of every folder on the way. False where
// /proc tells nothing.
bool resolved_path(int fd, std::string& out) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[4096];
    ssize_t n = ::readlink(link, buf, sizeof buf);
    // A completely filled buffer may hold a cut-off path, and a text without a leading slash is no
    // path, so both count as unknown.
    if (n <= 0 || std::size_t(n) >= sizeof buf || buf[0] != '/') return false;
    out.assign(buf, std::size_t(n));
    return true;
}

}  // namespace

int real_path(const std::string& path, std::string& out) {
    // The longest head that exists, resolved; the rest kept as it stands.
    // The head keeps its spelling, so that one inside a held folder is
    // looked up from the lock's descriptor.
    std::string head = path.empty() ? "." : path, tail;
    // Each round that finds nothing moves one component from head to tail. With only /a/b
    // existing, "/a/b/new/x.img" becomes head "/a/b/new" and tail "x.img", then "/a/b" and
    // "new/x.img"; the head now opens and the two are joined again.
    for (;;) {
        // Opened only as a place: nothing a device does at an open happens.
        posix::Place at = posix::place_of(head);
        int f = ::openat(at.dir, at.name, O_PATH | O_CLOEXEC);
        if (f >= 0) {
            std::string resolved;
            bool known = resolved_path(f, resolved);
            ::close(f);
            if (!known) {
                char* r = ::realpath(head.c_str(), nullptr);
                if (!r) return error(errno);
                resolved = r;
                std::free(r);
            }
            // normal also takes off the slash left behind by an empty tail.
            out = normal(resolved + "/" + tail);
            return 0;
        }
        // Only a missing component is worth a shorter head. Errors such as EACCES are reported at
        // once, and "/" and "." cannot be shortened, which ends the loop.
        if ((errno != ENOENT && errno != ENOTDIR) || head == "/" || head == ".") return error(errno);
        while (head.size() > 1 && head.back() == '/') head.pop_back();
        std::size_t cut = head.rfind('/');  // npos: a name in the current folder
        // When there is no slash, npos + 1 wraps to 0 and the whole head moves to the tail.
        tail = head.substr(cut + 1) + (tail.empty() ? "" : "/" + tail);
        // A slash at position 0 is the root itself and must stay; cutting there would leave an
        // empty head.
        head = cut == std::string::npos ? "." : cut == 0 ? "/" : head.substr(0, cut);
    }
}

int set_writable(const std::string& path, bool writable) {
    struct stat st {};
    posix::Place at = posix::place_of(path);
    if (::fstatat(at.dir, at.name, &st, 0) != 0) return error(errno);
    // Only the write bits change, the others are put back as they were: 0644 becomes 0666 when
    // made writable and 0444 when not.
    mode_t mode = st.st_mode & 07777;
    mode = writable ? (mode | 0222) : (mode & ~mode_t(0222));
    return ::fchmodat(at.dir, at.name, mode, 0) == 0 ? 0 : error(errno);
}

}  // namespace os
