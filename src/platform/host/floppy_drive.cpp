#include <cerrno>

#include "platform/dos.h"
#include "platform/host/floppy.h"
#include "platform/host/host.h"
#include "platform/os/os.h"

namespace host {
namespace {

// The medium as found at one moment.
struct Medium {
    std::unique_ptr<fat::FileDisk> disk;  // null when there is nothing to read
    bool regular_file = false;
};

std::string parent_of(const std::string& path) {
    std::size_t slash = path.size();
    while (slash > 0 && !os::is_separator(path[slash - 1])) --slash;
    if (slash == 0) return ".";
    if (slash == 1) return path.substr(0, 1);
    return path.substr(0, slash - 1);
}

// Opens what `path` names. 0 with medium.disk null for a missing or empty
// image file (unformatted); else 0 with a disk, or a critical result.
// `create` makes a missing image file (for formatting).
int open_medium(const std::string& path, Medium& medium, bool create) {
    medium = Medium{};
    os::Info st;
    if (int e = os::stat(path, st)) {
        if (e != ENOENT) return critical(C_NOT_READY);
        os::Info parent;
        if (os::stat(parent_of(path), parent) != 0 || parent.kind != os::Kind::Folder) return critical(C_NOT_READY);
        if (!create) return 0;
        os::File fd = os::NO_FILE;
        if (int ce = os::open(path, os::READ_WRITE | os::CREATE | os::EXCLUSIVE, fd))
            return critical(ce == EACCES || ce == EROFS || ce == EPERM ? C_WRITE_PROTECT : C_NOT_READY);
        medium.disk = std::make_unique<fat::FileDisk>(fd, true, 0);
        medium.regular_file = true;
        return 0;
    }
    bool block = st.kind == os::Kind::Device;
    if (!block && st.kind != os::Kind::File) return critical(C_UNKNOWN_MEDIA);
    std::uint64_t bytes = 0;
    if (!block) {
        bytes = st.size;
        if (bytes == 0 && !create) return 0;
        if (bytes != 0 && !fat::is_floppy_size(bytes)) return critical(C_UNKNOWN_MEDIA);
    }
    bool writable = true;
    os::File fd = os::NO_FILE;
    int e = os::open(path, os::READ_WRITE, fd);
    if (e == EACCES || e == EROFS || e == EPERM) {
        writable = false;
        e = os::open(path, os::READ, fd);
    }
    if (e) return critical(e == EACCES ? C_GENERAL : C_NOT_READY);
    if (block) {
        bool read_only = false;
        if (os::device_size(fd, bytes, read_only) != 0 || bytes == 0) {
            os::close(fd);
            return critical(C_NOT_READY);
        }
        if (read_only) writable = false;
        if (!fat::is_floppy_size(bytes)) {
            os::close(fd);
            return critical(C_UNKNOWN_MEDIA);
        }
    }
    medium.disk = std::make_unique<fat::FileDisk>(fd, writable, uint32_t(bytes / fat::SECTOR_SIZE));
    medium.regular_file = !block;
    return 0;
}

// Counts the writes to floppy media that were no volume operation (any
// drive object's, as FORMAT may use one of its own): a held volume from an
// older count is stale.
unsigned media_generation = 1;

}  // namespace

int FloppyDrive::with_volume(const std::function<int(fat::FatVolume&)>& fn) {
    if (held_volume_ && held_generation_ == media_generation) {
        int r = fn(*held_volume_);
        if (dosfs::is_critical(r)) forget_names();  // the next operation looks afresh
        return r;
    }
    held_volume_.reset();
    held_disk_.reset();
    Medium medium;
    if (int r = open_medium(path_, medium, false)) return r;
    if (!medium.disk) return critical(C_GENERAL);
    auto volume = std::make_unique<fat::FatVolume>(*medium.disk);
    if (int r = volume->mount()) return r;
    int r = fn(*volume);
    if (!medium.regular_file) {
        int s = medium.disk->sync();
        if (!r) r = s;
    } else if (!dosfs::is_critical(r)) {
        // The run holds the image locked, so only it writes the file.
        held_disk_ = std::move(medium.disk);
        held_volume_ = std::move(volume);
        held_generation_ = media_generation;
    }
    return r;
}

int FloppyDrive::with_device(const std::function<int(fat::SectorDevice&)>& fn) {
    forget_names();
    Medium medium;
    if (int r = open_medium(path_, medium, false)) return r;
    if (!medium.disk) return critical(C_GENERAL);
    int r = fn(*medium.disk);
    ++media_generation;  // fn may have written the boot sector
    return r;
}

void FloppyDrive::forget_names() {
    held_volume_.reset();
    held_disk_.reset();
    ++media_generation;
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
    forget_names();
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
