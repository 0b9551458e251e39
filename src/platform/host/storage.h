// Whether the floppy is drive C: by another name: a loop device over C:'s
// image, a partition and its disk, a device-mapper stack, a file on C:'s
// device (see os::Storage).
#pragma once

#include "platform/os/os.h"

namespace host {

// What the file or device that info describes is stored on.
os::Storage storage_of(const os::Info& info);
// The devices holding the file systems that the files of s are on.
os::Storage hosts_of(const os::Storage& s);
// True when a and b share a file or overlapping sectors of a disk.
bool overlap(const os::Storage& a, const os::Storage& b);

// How a floppy (file or device a) reaches drive C: (file or device c): not
// at all; it is C:'s storage; it is a file on C:; it is the device that
// holds C:'s image file.
enum class Reach { None, Same, FileOf, Holder };
Reach reach(const os::Info& a, const os::Info& c);

}  // namespace host
