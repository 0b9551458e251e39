// Files and devices on Windows: the wide calls, UTF-16 names.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/os/win32/win32.h"

namespace os {

namespace win32 {

// Carries out the file calls through Win32, taking UTF-8 names and giving back 0 or an errno-style
// number. Most calls by path go through system_path, which widens the name and lifts the length
// limit, while absolute, real_path and set_writable use std::filesystem. A File wraps a handle
// that the caller must close; open_handle either creates it or duplicates the one a drive lock
// holds. Failures pass through win32::error, so the Windows code has to be read before another
// call replaces it.
std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The first call only measures and the second converts. Lengths are passed explicitly, so no
// ending NUL is counted or written.
std::string narrow(const std::wstring& utf16) {
    if (utf16.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring system_path(const std::string& utf8) {
    std::wstring w = widen(utf8);
    if (w.size() < MAX_PATH - 12 || w.rfind(L"\\\\?\\", 0) == 0 || w.rfind(L"\\\\.\\", 0) == 0) return w;
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    full.resize(n);
    // \\server\share\x becomes \\?\UNC\server\share\x; substr drops the two leading backslashes.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
    return L"\\\\?\\" + full;
}

// Several Windows codes fold into one number, so callers can tell only these classes apart. A file
// in use gives EAGAIN, and a code not listed gives EIO.
int error(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EAGAIN;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE: return NO_MEDIUM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    default: return EIO;
    }
}

// Call it straight after the failing call: even a CloseHandle in between may replace the code.
int last_error() { return error(GetLastError()); }

}  // namespace win32

using win32::handle;
using win32::last_error;
using win32::system_path;

std::string error_text(int e) { return e == NO_MEDIUM ? "No medium found" : std::strerror(e); }

namespace {
int open_handle(const std::string& path, unsigned flags, File& file);
}

// file is the caller's to close only when this returns 0; if the information cannot be had, the
// handle is closed here.
int open(const std::string& path, unsigned flags, File& file, Info* info) {
    if (int e = open_handle(path, flags, file)) return e;
    if (info) {
        if (int e = stat(file, *info)) {
            close(file);
            return e;
        }
    }
    return 0;
}

namespace {

int open_handle(const std::string& path, unsigned flags, File& file) {
    std::wstring wpath = system_path(path);
    // READ_WRITE wins over WRITE, and neither means reading.
    DWORD access = (flags & READ_WRITE) ? GENERIC_READ | GENERIC_WRITE : (flags & WRITE) ? GENERIC_WRITE : GENERIC_READ;
    // A file this run holds is reached through its lock's own handle: the
    // lock lets no other handle write it, this process's included.
    HANDLE held = win32::held_handle(wpath);
    // With EXCLUSIVE the caller wants a new file, so a held one is not handed out.
    if (held != INVALID_HANDLE_VALUE && !(flags & EXCLUSIVE)) {
        // A duplicate, so closing it leaves the lock's handle open. It has the lock's access
        // whatever flags ask for, and shares its file position.
        HANDLE dup = INVALID_HANDLE_VALUE;
        if (!DuplicateHandle(GetCurrentProcess(), held, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return last_error();
        file = win32::file(dup);
        return 0;
    }
    // EXCLUSIVE counts only together with CREATE. None of the three choices empties an existing
    // file.
    DWORD disposition = !(flags & CREATE) ? OPEN_EXISTING : (flags & EXCLUSIVE) ? CREATE_NEW : OPEN_ALWAYS;
    HANDLE h = CreateFileW(wpath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // A folder opened as a file.
        if (code == ERROR_ACCESS_DENIED && (flags & FILE_ONLY)) {
            // Windows refuses a folder opened this way with the same code as a real denial; the
            // attributes tell them apart.
            DWORD attributes = GetFileAttributesW(wpath.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return ENODEV;
        }
        return win32::error(code);
    }
    // Names such as NUL open without error but are not disk files.
    if ((flags & FILE_ONLY) && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return ENODEV;
    }
    file = win32::file(h);
    return 0;
}

}  // namespace

int close(File file) { return CloseHandle(handle(file)) ? 0 : last_error(); }

// Makes a single call, so got may be less than n. A return of 0 with got at 0 is the end of the
// input, which includes a pipe whose writer has closed.
int read(File file, void* buf, std::size_t n, std::size_t& got) {
    DWORD k = 0;
    got = 0;
    // The count is a DWORD, so a request is capped at 1 GiB.
    if (!ReadFile(handle(file), buf, static_cast<DWORD>(n > 0x40000000 ? 0x40000000 : n), &k, nullptr)) {
        if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return 0;
        return last_error();
    }
    got = k;
    return 0;
}

int write(File file, const void* buf, std::size_t n) {
    const char* p = static_cast<const char*>(buf);
    while (n) {
        DWORD k = 0;
        if (!WriteFile(handle(file), p, static_cast<DWORD>(n > 0x40000000 ? 0x40000000 : n), &k, nullptr))
            return last_error();
        // No progress without an error would loop for ever, so it is reported as a full disk.
        if (k == 0) return ENOSPC;
        p += k;
        n -= k;
    }
    return 0;
}

int rewind(File file) {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(handle(file), zero, nullptr, FILE_BEGIN) ? 0 : last_error();
}

// Sets the end directly, where SetEndOfFile would need the file position moved there first.
int resize(File file, std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(handle(file), FileEndOfFileInfo, &end, sizeof end) ? 0 : last_error();
}

namespace {

// Splits the offset into halves: 0x180000000 gives OffsetHigh 1 and Offset 0x80000000.
OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

}  // namespace

// Repeats until the buffer is full or the file ends, so on success got below len means the end was
// reached. On a handle opened without FILE_FLAG_OVERLAPPED, as in open_handle, the call waits and
// also moves the file position that read uses.
int read_at(File file, std::uint64_t offset, void* buf, std::size_t len, std::size_t& got) {
    auto* p = static_cast<char*>(buf);
    got = 0;
    while (got < len) {
        OVERLAPPED o = at(offset + got);
        DWORD k = 0;
        DWORD want = static_cast<DWORD>(len - got > 0x40000000 ? 0x40000000 : len - got);
        if (!ReadFile(handle(file), p + got, want, &k, &o)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return last_error();
        }
        if (k == 0) break;
        got += k;
    }
    return 0;
}

// On failure the earlier part of the data may already be written; the caller is not told how much.
int write_at(File file, std::uint64_t offset, const void* buf, std::size_t len) {
    const auto* p = static_cast<const char*>(buf);
    std::size_t done = 0;
    while (done < len) {
        OVERLAPPED o = at(offset + done);
        DWORD k = 0;
        DWORD want = static_cast<DWORD>(len - done > 0x40000000 ? 0x40000000 : len - done);
        if (!WriteFile(handle(file), p + done, want, &k, &o)) return last_error();
        if (k == 0) return ENOSPC;
        done += k;
    }
    return 0;
}

int sync(File file) {
    if (FlushFileBuffers(handle(file))) return 0;
    DWORD code = GetLastError();
    // Opened for reading only, or a device that has nothing to flush.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION || code == ERROR_INVALID_HANDLE) return 0;
    return win32::error(code);
}

namespace {

bool device_name(const std::wstring& path) { return path.rfind(L"\\\\.\\", 0) == 0; }

int info_of(HANDLE h, bool device, Info& info) {
    BY_HANDLE_FILE_INFORMATION fi{};
    // No size or identity is filled in here, and writable is set without asking; device_size finds
    // out the length and any write protection.
    if (device || GetFileType(h) != FILE_TYPE_DISK) {
        info = Info{};
        info.kind = device ? Kind::Device : Kind::Other;
        info.writable = true;
        return 0;
    }
    if (!GetFileInformationByHandle(h, &fi)) return last_error();
    info.kind = (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
    info.size = (std::uint64_t(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow;
    info.writable = !(fi.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    info.volume = fi.dwVolumeSerialNumber;
    // Volume and node together identify a file, so two paths to the same one can be recognised.
    info.node = (std::uint64_t(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow;
    return 0;
}

}  // namespace

// Backup semantics are needed to open a folder at all. Links are followed, so the answer describes
// the target.
int stat(const std::string& path, Info& info) {
    std::wstring wpath = system_path(path);
    // Attributes only: this open never meets another program's share mode.
    HANDLE h = CreateFileW(wpath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    int r = info_of(h, device_name(wpath), info);
    CloseHandle(h);
    return r;
}

// A handle does not show the name it was opened by, so this form never reports Kind::Device.
int stat(File file, Info& info) { return info_of(handle(file), false, info); }

int device_size(File file, std::uint64_t& bytes, bool& read_only) {
    DWORD k = 0;
    GET_LENGTH_INFORMATION length{};
    if (!DeviceIoControl(handle(file), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &k, nullptr))
        return last_error();
    bytes = static_cast<std::uint64_t>(length.Length.QuadPart);
    // Only a write-protect error counts as read-only; a driver that does not know the request
    // leaves the device writable. GetLastError must directly follow the failed call.
    read_only = !DeviceIoControl(handle(file), IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &k, nullptr) &&
                GetLastError() == ERROR_WRITE_PROTECT;
    return 0;
}

int remove(const std::string& path) { return DeleteFileW(system_path(path).c_str()) ? 0 : last_error(); }

// With no flags an existing target is not replaced, unlike POSIX rename, and a file is not moved
// to another volume.
int rename(const std::string& from, const std::string& to) {
    return MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), 0) ? 0 : last_error();
}

int make_folder(const std::string& path) {
    return CreateDirectoryW(system_path(path).c_str(), nullptr) ? 0 : last_error();
}

// Calls fn while the search is still open, and passes name only for the length of that call.
int list_folder(const std::string& path, const std::function<void(const char* name, bool link, bool folder)>& fn) {
    std::wstring pattern = system_path(path);
    // "C:\dir" becomes "C:\dir\*"; an empty path becomes "*", the current folder.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    do {
        std::wstring w = found.cFileName;
        if (w == L"." || w == L"..") continue;
        std::string name = win32::narrow(w);
        // A symbolic link or a junction: either may lead out of the folder.
        bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                    IsReparseTagNameSurrogate(found.dwReserved0);
        bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (link) {
            // The entry's attributes describe the link itself, so stat follows it; a link leading
            // nowhere counts as no folder.
            Info info;
            folder = stat(path + "\\" + name, info) == 0 && info.kind == Kind::Folder;
        }
        fn(name.c_str(), link, folder);
    } while (FindNextFileW(h, &found));
    // Kept before FindClose can change it. Running out of entries is the normal end of the loop.
    DWORD e = GetLastError();
    FindClose(h);
    if (e == ERROR_NO_MORE_FILES) return 0;
    SetLastError(e);
    return last_error();
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

const char SEPARATOR = '\\';

// Works on the text alone: the path need not exist, and ".." is removed without regard to links. A
// failure gives an empty string.
std::string absolute(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(win32::widen(path)), ec);
    return win32::narrow(p.lexically_normal().native());
}

// Links are resolved in the part that exists and the rest is only tidied, so a missing last name
// is not an error in itself.
int real_path(const std::string& path, std::string& out) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(win32::widen(path)), ec);
    if (ec) return ec == std::errc::no_such_file_or_directory ? ENOENT : EACCES;
    out = win32::narrow(p.native());
    return 0;
}

// Windows has just the read-only attribute here: adding the write bits clears it, removing them
// sets it.
int set_writable(const std::string& path, bool writable) {
    std::error_code ec;
    namespace fs = std::filesystem;
    fs::permissions(fs::path(win32::widen(path)),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove, ec);
    return ec ? EACCES : 0;
}

}  // namespace os
