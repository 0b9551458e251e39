// A disk image or a whole disk as drive C:: its container found out (raw,
// VHD fixed or dynamic; the formats QEMU knows served by QEMU where a
// server is given, else refused), its partition table read and the volume
// chosen that DOS would make C: (or the one the user names).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/disk/devices.h"
#include "platform/disk/store.h"

namespace disk {

struct Image {
    std::unique_ptr<ByteStore> store;
    std::unique_ptr<fat::SectorDevice> disk;  // the whole disk
    std::unique_ptr<PartitionDevice> window;  // the chosen partition, if any
    fat::SectorDevice* volume = nullptr;      // what the FAT volume is on
    unsigned partition = 0;                   // its number; 0: the whole image
    std::string container;                    // "raw", "fixed VHD", "dynamic VHD", "qcow2", ...
};

// Why an image cannot be C:. The text follows "QUILLBOOT_DRIVE_C=<path>: "
// or, when the partition setting is at fault, "QUILLBOOT_C_PARTITION=<N>: ".
struct Problem {
    bool partition_setting = false;
    std::string text;
    explicit operator bool() const { return !text.empty(); }
};

// A format that QEMU reads and this program does not: QEMU's name for its
// driver, the name shown to the user, and whether QEMU can only read it.
struct QemuFormat {
    const char* driver = nullptr;
    const char* name = nullptr;
    bool read_only = false;
    explicit operator bool() const { return driver != nullptr; }
};

// The QEMU format a file's first sector shows, if any.
QemuFormat qemu_format(const uint8_t head[512]);

// "convert it with: qemu-img convert -O raw PATH NAME.img", PATH quoted
// for a shell where it needs to be.
std::string convert_hint(const std::string& path);

// Replaces store (the image file) by the disk QEMU serves from it, or says
// why it cannot (the problem's whole text).
using QemuServer = std::function<Problem(const QemuFormat& format, std::unique_ptr<ByteStore>& store)>;

// Opens the stack over store. `path` names the image in the conversion
// hint of a refused format; `partition` is QUILLBOOT_C_PARTITION (null or
// empty: DOS's choice). A format QEMU knows goes to `server`; without one
// it is refused. Nothing is written.
Problem open_image(std::unique_ptr<ByteStore> store, const std::string& path, const char* partition, Image& out,
                   const QemuServer& server = nullptr);

}  // namespace disk
