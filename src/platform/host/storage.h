// What a host path's bytes are stored on, as the kernel tells it: files,
// and ranges of whole disks. Two drives that share any of it are one
// drive, whichever device names they go by (a loop device over an image,
// a partition and its disk, a device-mapper stack).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Storage {
    struct File {
        dev_t dev;
        ino_t ino;
    };
    struct Extent {
        dev_t disk;
        uint64_t start, count;  // 512-byte sectors
    };
    std::vector<File> files;
    std::vector<Extent> extents;
};

// What the file or block device that st describes is stored on: a file is
// itself; a block device is its range of its whole disk, plus what lies
// under it (a loop device's backing file, a mapped device's slaves).
Storage storage_of(const struct stat& st);
// The devices holding the file systems that the files of s are on.
Storage hosts_of(const Storage& s);
// The storage of the block device d (see storage_of).
Storage device_storage(dev_t d);
// True when a and b share a file or overlapping sectors of a disk.
bool overlap(const Storage& a, const Storage& b);

// How a floppy (file or block device a) reaches drive C: (file or block
// device c): not at all; it is C:'s storage; it is a file on C:; it is the
// device that holds C:'s image file.
enum class Reach { None, Same, FileOf, Holder };
Reach reach(const struct stat& a, const struct stat& c);

// Where the kernel's block device tree is read ("/sys"); tests point it at
// a tree of their own.
void set_sysfs_root(const std::string& root);

}  // namespace host
