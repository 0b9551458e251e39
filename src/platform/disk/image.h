// A disk image or a whole disk as drive C:: its container found out (raw,
// VHD fixed or dynamic; other formats refused), its partition table read
// and the volume chosen that DOS would make C: (or the one the user names).
#pragma once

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
    std::string container;                    // "raw", "fixed VHD", "dynamic VHD"
};

// Why an image cannot be C:. The text follows "QUILLBOOT_DRIVE_C=<path>: "
// or, when the partition setting is at fault, "QUILLBOOT_C_PARTITION=<N>: ".
struct Problem {
    bool partition_setting = false;
    std::string text;
    explicit operator bool() const { return !text.empty(); }
};

// Opens the stack over store. `path` names the image in the conversion
// hint of a refused format; `partition` is QUILLBOOT_C_PARTITION (null or
// empty: DOS's choice). Nothing is written.
Problem open_image(std::unique_ptr<ByteStore> store, const std::string& path, const char* partition, Image& out);

}  // namespace disk
