// Drive A: on the host: a FAT floppy on an image file or a block device,
// with the drive states DOS would see. A device is looked at afresh at
// every operation (its disk may be changed); an image file stays open and
// mounted while only this program's operations write it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/fat/sector_device.h"
#include "platform/fat/volume.h"
#include "platform/host/drive.h"

namespace host {

// A drive holding a FAT volume. Every operation mounts the volume afresh.
class FatDrive : public Drive {
public:
    int read_file(const DosPath& path, std::string& data) override;
    int write_file(const DosPath& path, const std::string& data) override;
    int remove_file(const DosPath& path) override;
    int get_attributes(const DosPath& path, unsigned& attributes) override;
    int set_attributes(const DosPath& path, unsigned attributes) override;
    int make_dir(const DosPath& path) override;
    int list(const DosPath& dir, std::vector<DirEntry>& entries) override;

    // Opens the medium as it is now and mounts it, then runs fn on the
    // volume: fn's result, or the state of the medium (critical(C_GENERAL)
    // unformatted, C_NOT_READY, C_UNKNOWN_MEDIA, a device fault).
    virtual int with_volume(const std::function<int(fat::FatVolume&)>& fn) = 0;
    // Formats the medium at its size (see fat::format_volume); 0 or a critical result.
    virtual int format(const fat::FormatOptions& options) = 0;
    // Opens the medium as it is now and runs fn on its sectors: fn's
    // result, or the state of the medium (critical(C_GENERAL) when there
    // is none: a missing or empty image file).
    virtual int with_device(const std::function<int(fat::SectorDevice&)>& fn) = 0;
    // True when the medium holds data (sector 0 neither all zeros nor all
    // F6h) that is no volume this code can mount.
    bool foreign_contents();
};

// The floppy on an image file or block device at a host path.
class FloppyDrive : public FatDrive {
public:
    explicit FloppyDrive(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    int with_volume(const std::function<int(fat::FatVolume&)>& fn) override;
    int with_device(const std::function<int(fat::SectorDevice&)>& fn) override;
    // A file or device of a standard floppy size is formatted at that size;
    // a missing or empty image file is made at 1.44 MB; a file or device
    // that is not a floppy is refused with critical(C_UNKNOWN_MEDIA) and
    // left untouched.
    int format(const fat::FormatOptions& options) override;
    // A command run meanwhile may have written the image.
    void forget_names() override;

private:
    std::string path_;
    // The image file's volume as the last operation left it. Dropped when
    // anything but a volume operation wrote the image (FORMAT, the boot
    // sector, another program) or an operation failed.
    std::unique_ptr<fat::FileDisk> held_disk_;
    std::unique_ptr<fat::FatVolume> held_volume_;
    unsigned held_generation_ = 0;
};

// A FAT drive on a sector device of the caller's (tests: a fault-injecting disk).
class DeviceDrive : public FatDrive {
public:
    explicit DeviceDrive(std::shared_ptr<fat::SectorDevice> device) : device_(std::move(device)) {}
    int with_volume(const std::function<int(fat::FatVolume&)>& fn) override;
    int format(const fat::FormatOptions& options) override { return fat::format_volume(*device_, options); }
    int with_device(const std::function<int(fat::SectorDevice&)>& fn) override { return fn(*device_); }

private:
    std::shared_ptr<fat::SectorDevice> device_;
};

// The FAT volume behind a drive, or null when the drive is something else.
FatDrive* as_floppy(Drive* drive);

// Formats the floppy image or device at `path` (see FloppyDrive::format).
int format_floppy(const std::string& path, const fat::FormatOptions& options);

// What the medium at `path` is now. For tests and the commands' messages.
enum class MediumState { Formatted, Unformatted, NotReady, UnknownMedia };
MediumState medium_state(const std::string& path);

}  // namespace host
