// Shared by the POSIX files of the system layer only.
#pragma once

#include <cerrno>

#include "platform/os/os.h"

namespace os::posix {

inline int fd(File file) { return static_cast<int>(file); }

// errno as the seam gives it.
inline int error(int e) {
    if (e == ENOMEDIUM) return NO_MEDIUM;
    if (e == EDQUOT) return ENOSPC;  // a full disk, to the program
    return e;
}

}  // namespace os::posix
