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

// The descriptor a drive lock holds on the regular file or folder path
// (spelled as it was locked) and its access mode (O_RDONLY, O_RDWR); -1
// when none is held. It stays the lock's. A device is opened afresh each
// time: an open is where the system notices a changed medium.
int held_drive(const std::string& path, int& access_mode);

}  // namespace os::posix
