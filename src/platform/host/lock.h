// Holding a drive for the whole run, so that a second run on the same
// drive C: or floppy stops before it writes anything.
#pragma once

#include <string>

namespace host {

enum class LockResult { Held, InUse, Failed };

// Locks what a host path names: a folder by flock on the folder; a file or
// block device by an open-file-description write lock over the whole file
// (a read lock where it can only be read) plus flock. create_missing: a
// missing file in an existing folder is made empty to be held, and deleted
// again at release when still empty. On Failed, err holds the errno.
// qemu_locks: the image is opened by QEMU, which takes its own byte-range
// locks (and finds a running VM's); ours would stop it, so only flock.
LockResult lock_drive(const std::string& path, bool create_missing, int& err, bool qemu_locks = false);

// Ends the QEMU server of drive C:, if any, and lets every lock go. Safe
// in a signal handler.
void release_drive_locks();

}  // namespace host
