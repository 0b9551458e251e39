// Shared by the POSIX files of the system layer only.
#pragma once

#include <cerrno>
#include <string>

#include "platform/os/os.h"

namespace os::posix {

inline int fd(File file) { return static_cast<int>(file); }

// errno as the seam gives it.
inline int error(int e) {
    if (e == ENOMEDIUM) return NO_MEDIUM;
    if (e == EDQUOT) return ENOSPC;  // a full disk, to the program
    return e;
}

// The descriptor a drive lock holds on the regular file path (spelled as
// it was locked) and its access mode (O_RDONLY, O_RDWR); -1 when none is
// held. It stays the lock's. A device is opened afresh each time: an open
// is where the system notices a changed medium. (A held folder: place_of.)
int held_drive(const std::string& path, int& access_mode);

// Where a call reaches path: a path inside a folder the run holds is taken
// from the lock's descriptor of it (dir, and the rest of the path in name),
// so the folder checked and locked at set-up is the one read and written,
// wherever it is moved meanwhile; any other path as it stands (AT_FDCWD).
// name points into path.
struct Place {
    int dir;
    const char* name;
};
Place place_of(const std::string& path);

}  // namespace os::posix
