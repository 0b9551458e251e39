#include "platform/host/image_drive.h"

#include <cerrno>
#include <cstring>

#include "platform/disk/image.h"
#include "platform/disk/nbd.h"
#include "platform/host/floppy.h"
#include "platform/os/os.h"

namespace host {

namespace {

// A file of the image read a cluster at a time over a volume mounted for
// the reader alone: drive C: is held for the whole run, so nothing else
// changes it meanwhile.
class ImageReader : public Reader {
public:
    explicit ImageReader(fat::SectorDevice& dev) : volume_(dev) {}
    int open(const DosPath& path) {
        if (int r = volume_.mount()) return r;
        return volume_.open_cursor(path, cursor_);
    }
    long read(char* buf, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            std::size_t got = 0;
            if (int r = volume_.read_piece(cursor_, reinterpret_cast<uint8_t*>(buf) + done, n - done, got))
                return -static_cast<long>(r);
            if (got == 0) break;
            done += got;
        }
        return static_cast<long>(done);
    }
    int rewind() override {
        cursor_.cluster = cursor_.first;
        cursor_.pos = cursor_.steps = 0;
        return 0;
    }

private:
    fat::FatVolume volume_;
    fat::FileCursor cursor_;
};

class ImageDrive : public FatDrive {
public:
    explicit ImageDrive(disk::Image image) : image_(std::move(image)) {}

    // Streamed: a file's size does not decide the memory its read takes.
    int open_file(const DosPath& path, std::unique_ptr<Reader>& reader) override {
        auto r = std::make_unique<ImageReader>(*image_.volume);
        if (int e = r->open(path)) return e;
        reader = std::move(r);
        return 0;
    }

    // The volume stays mounted from one operation to the next (drive C: is
    // held for the run: only its own operations write it), so that what it
    // read of the FAT and directories is not read again, which for an image
    // QEMU serves is a round trip each. Dropped when anything else may have
    // written it, or an operation failed.
    int with_volume(const std::function<int(fat::FatVolume&)>& fn) override {
        if (!held_) {
            auto volume = std::make_unique<fat::FatVolume>(*image_.volume);
            if (int r = volume->mount()) return r;
            held_ = std::move(volume);
        }
        int r = fn(*held_);
        int s = image_.store->sync();
        if (dosfs::is_critical(r) || s) held_.reset();
        return r ? r : s;
    }

    // The chosen volume's sectors, nothing outside the partition.
    int with_device(const std::function<int(fat::SectorDevice&)>& fn) override {
        held_.reset();
        return fn(*image_.volume);
    }

    // A command of another program may have written the image.
    void forget_names() override { held_.reset(); }

    // Drive C: is never formatted.
    int format(const fat::FormatOptions&) override { return E_ACCESS; }

private:
    disk::Image image_;
    std::unique_ptr<fat::FatVolume> held_;  // declared last: it refers to image_
};

}  // namespace

std::string printable(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

bool served_by_qemu(const std::string& path) {
    if (!disk::qemu_serving_built()) return false;
    std::unique_ptr<disk::FileStore> file;
    uint8_t head[512];
    return disk::FileStore::open(path, file) == 0 && !file->block_device() && file->size() >= sizeof head &&
           file->read(0, sizeof head, head) == 0 && disk::qemu_format(head);
}

std::string open_image_drive(const Setting& c, const Setting& partition, std::unique_ptr<Drive>& drive) {
    const std::string& path = c.value;
    std::string where = std::string(c.name) + "=" + printable(path) + ": ";
    std::unique_ptr<disk::FileStore> file;
    if (int e = disk::FileStore::open(path, file)) return where + "cannot open it: " + os::error_text(e);
    disk::Image image;
    disk::QemuServer server;
    if (disk::qemu_serving_built() && !file->block_device())
        server = [&path](const disk::QemuFormat& f, std::unique_ptr<disk::ByteStore>& store) {
            return disk::serve_with_qemu(path, f, store);
        };
    disk::Problem p = disk::open_image(std::move(file), path, partition.value.c_str(), image, server);
    if (p) {
        std::string setting = std::string(partition.name) + "=" + printable(partition.value) + ": ";
        return (p.partition_setting ? setting : where) + printable(p.text);
    }
    fat::FatVolume volume(*image.volume);
    if (volume.mount() != 0) {
        std::string which = image.partition ? "partition " + std::to_string(image.partition) : "the volume";
        return where + "the FAT volume on " + which + " is damaged or of a kind this program cannot use";
    }
    drive = std::make_unique<ImageDrive>(std::move(image));
    return "";
}

}  // namespace host
