#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/host/floppy.h"
#include "platform/host/host.h"

namespace host {
namespace {

// The medium as found at one moment.
struct Medium {
    std::unique_ptr<fat::FileDisk> disk;  // null when there is nothing to read
    bool regular_file = false;
};

std::string parent_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Opens what `path` names. 0 with medium.disk null for a missing or empty
// image file (unformatted); else 0 with a disk, or a critical result.
// `create` makes a missing image file (for formatting).
int open_medium(const std::string& path, Medium& medium, bool create) {
    medium = Medium{};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return critical(C_NOT_READY);
        struct stat parent {};
        if (::stat(parent_of(path).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) return critical(C_NOT_READY);
        if (!create) return 0;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return critical(errno == EACCES || errno == EROFS || errno == EPERM ? C_WRITE_PROTECT : C_NOT_READY);
        medium.disk = std::make_unique<fat::FileDisk>(fd, true, 0);
        medium.regular_file = true;
        return 0;
    }
    bool block = S_ISBLK(st.st_mode);
    if (!block && !S_ISREG(st.st_mode)) return critical(C_UNKNOWN_MEDIA);
    unsigned long long bytes = 0;
    if (!block) {
        bytes = (unsigned long long)st.st_size;
        if (bytes == 0 && !create) return 0;
        if (bytes != 0 && !fat::is_floppy_size(bytes)) return critical(C_UNKNOWN_MEDIA);
    }
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return critical(errno == EACCES ? C_GENERAL : C_NOT_READY);
    if (block) {
        int ro = 0;
        if (::ioctl(fd, BLKROGET, &ro) == 0 && ro) writable = false;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0 || bytes == 0) {
            ::close(fd);
            return critical(C_NOT_READY);
        }
        if (!fat::is_floppy_size(bytes)) {
            ::close(fd);
            return critical(C_UNKNOWN_MEDIA);
        }
    }
    medium.disk = std::make_unique<fat::FileDisk>(fd, writable, uint32_t(bytes / fat::SECTOR_SIZE));
    medium.regular_file = !block;
    return 0;
}

}  // namespace

int FloppyDrive::with_volume(const std::function<int(fat::FatVolume&)>& fn) {
    Medium medium;
    if (int r = open_medium(path_, medium, false)) return r;
    if (!medium.disk) return critical(C_GENERAL);
    fat::FatVolume volume(*medium.disk);
    if (int r = volume.mount()) return r;
    int r = fn(volume);
    if (!medium.regular_file) {
        int s = medium.disk->sync();
        if (!r) r = s;
    }
    return r;
}

int FloppyDrive::with_device(const std::function<int(fat::SectorDevice&)>& fn) {
    Medium medium;
    if (int r = open_medium(path_, medium, false)) return r;
    if (!medium.disk) return critical(C_GENERAL);
    return fn(*medium.disk);
}

bool FatDrive::foreign_contents() {
    int r = with_device([](fat::SectorDevice& dev) {
        uint8_t s[fat::SECTOR_SIZE];
        if (dev.read(0, 1, s)) return 0;
        bool zeros = true, f6 = true;
        for (uint8_t b : s) {
            zeros = zeros && b == 0;
            f6 = f6 && b == 0xF6;
        }
        if (zeros || f6) return 0;
        fat::FatVolume volume(dev);
        return volume.mount() == 0 ? 0 : 1;
    });
    return r == 1;
}

int FloppyDrive::format(const fat::FormatOptions& options) {
    Medium medium;
    if (int r = open_medium(path_, medium, true)) return r;
    fat::FileDisk& disk = *medium.disk;
    // The medium keeps its size (open_medium let only floppy sizes through);
    // a new or empty image file is made at the default size.
    fat::FormatOptions opts = options;
    if (medium.regular_file && disk.sectors() == 0) {
        if (int r = disk.resize(fat::DEFAULT_FLOPPY_SECTORS)) return r;
        opts.medium_zeroed = true;  // a file extended by ftruncate reads as zeros
    }
    if (int r = fat::format_volume(disk, opts)) return r;
    // A real floppy is synced, so that what FORMAT reports is on the disk.
    // An image file is not: every later reader (SYS and COPY here, an
    // emulator, dd to a floppy) is served from the page cache, so nothing is
    // lost short of a host crash, and the files written next are not synced
    // either (see with_volume), so an fsync here would buy nothing.
    return medium.regular_file ? 0 : disk.sync();
}

int FatDrive::read_file(const DosPath& path, std::string& data) {
    return with_volume([&](fat::FatVolume& v) { return v.read_file(path, data); });
}
int FatDrive::write_file(const DosPath& path, const std::string& data) {
    return with_volume([&](fat::FatVolume& v) { return v.write_file(path, data); });
}
int FatDrive::remove_file(const DosPath& path) {
    return with_volume([&](fat::FatVolume& v) { return v.remove_file(path); });
}
int FatDrive::get_attributes(const DosPath& path, unsigned& attributes) {
    return with_volume([&](fat::FatVolume& v) { return v.get_attributes(path, attributes); });
}
int FatDrive::set_attributes(const DosPath& path, unsigned attributes) {
    return with_volume([&](fat::FatVolume& v) { return v.set_attributes(path, attributes); });
}
int FatDrive::make_dir(const DosPath& path) {
    return with_volume([&](fat::FatVolume& v) { return v.make_dir(path); });
}
int FatDrive::list(const DosPath& dir, std::vector<DirEntry>& entries) {
    return with_volume([&](fat::FatVolume& v) { return v.list(dir, entries); });
}

int DeviceDrive::with_volume(const std::function<int(fat::FatVolume&)>& fn) {
    fat::FatVolume volume(*device_);
    if (int r = volume.mount()) return r;
    return fn(volume);
}

FatDrive* as_floppy(Drive* drive) { return dynamic_cast<FatDrive*>(drive); }

int format_floppy(const std::string& path, const fat::FormatOptions& options) {
    return FloppyDrive(path).format(options);
}

MediumState medium_state(const std::string& path) {
    int r = FloppyDrive(path).with_volume([](fat::FatVolume&) { return 0; });
    if (r == 0) return MediumState::Formatted;
    if (r == critical(C_NOT_READY)) return MediumState::NotReady;
    if (r == critical(C_UNKNOWN_MEDIA)) return MediumState::UnknownMedia;
    return MediumState::Unformatted;
}

}  // namespace host

namespace dos {

int foreign_disk(char drive) {
    host::FatDrive* floppy = host::as_floppy(host::drive(drive));
    return floppy && floppy->foreign_contents();
}

}  // namespace dos

namespace host {

std::unique_ptr<Drive> make_floppy_drive(const std::string& image_path) {
    return std::make_unique<FloppyDrive>(image_path);
}

}  // namespace host
