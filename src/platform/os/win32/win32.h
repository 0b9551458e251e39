// Shared by the Windows files of the system layer only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after windows.h, whose types they use
#include <shellapi.h>
#include <winioctl.h>

#include <string>

#include "platform/os/os.h"

namespace os::win32 {

inline HANDLE handle(File file) { return reinterpret_cast<HANDLE>(file); }
inline File file(HANDLE h) { return reinterpret_cast<File>(h); }

// UTF-8 to UTF-16 and back (invalid bytes become U+FFFD).
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
// A path as the wide calls take it: UTF-16, and a long one given whole
// (the \\?\ form), so that paths over 260 characters work.
std::wstring system_path(const std::string& utf8);
// GetLastError() as the seam gives it.
int error(DWORD code);
int last_error();

// A handle of this process's own drive lock on path, or INVALID_HANDLE_VALUE.
HANDLE held_handle(const std::wstring& path);

}  // namespace os::win32
