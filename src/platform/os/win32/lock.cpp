// Drive locks on Windows. A file or device: a handle that lets others read
// but not write, plus LockFileEx over the whole file, so that a second run,
// an emulator or a virtual machine on the same image is refused and no two
// writers interleave. The run's own reads and writes go through this handle
// (files.cpp). A folder: a named object for the folder's identity, which a
// second run finds taken, and the folder held open so that it stays where
// it is.
#include <cerrno>
#include <cstdio>

#include "platform/os/win32/win32.h"

namespace os {

namespace {

constexpr int MAX_LOCKS = 8;  // a folder takes two
struct Held {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;  // the full path, for the run's own opens
    bool created = false;
};
Held held[MAX_LOCKS];

std::wstring full_path(const std::wstring& path) {
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(n);
    return full;
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

void keep(HANDLE h, const std::wstring& path, bool created) {
    for (Held& slot : held)
        if (slot.handle == INVALID_HANDLE_VALUE) {
            slot.handle = h;
            slot.path = path;
            slot.created = created;
            return;
        }
}

void delete_on_close(HANDLE h) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
}

LockResult refused(DWORD code, int& err) {
    err = win32::error(code);
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ? LockResult::InUse : LockResult::Failed;
}

LockResult lock_folder(HANDLE dir, int& err) {
    BY_HANDLE_FILE_INFORMATION fi{};
    if (!GetFileInformationByHandle(dir, &fi)) return refused(GetLastError(), err);
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\quillboot-folder-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(fi.dwVolumeSerialNumber), static_cast<unsigned long>(fi.nFileIndexHigh),
                  static_cast<unsigned long>(fi.nFileIndexLow));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (!mutex) return refused(GetLastError(), err);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        err = EAGAIN;
        return LockResult::InUse;
    }
    keep(mutex, L"", false);
    return LockResult::Held;
}

}  // namespace

namespace win32 {

HANDLE held_handle(const std::wstring& path) {
    std::wstring full = full_path(path);
    for (const Held& slot : held)
        if (slot.handle != INVALID_HANDLE_VALUE && !slot.path.empty() && same_path(slot.path, full)) return slot.handle;
    return INVALID_HANDLE_VALUE;
}

}  // namespace win32

// qemu_locks: no image is served by QEMU here.
LockResult lock_drive(const std::string& path, bool create_missing, int& err, bool) {
    err = 0;
    std::wstring wpath = win32::system_path(path);
    DWORD attributes = GetFileAttributesW(wpath.c_str());
    bool device = wpath.rfind(L"\\\\.\\", 0) == 0;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !device) {
        // Held open without delete sharing: while the run goes on, the folder
        // cannot be moved aside or replaced, so its names lead where they
        // led at set-up. A listing access, as an attributes-only handle
        // takes no part in sharing.
        HANDLE dir = CreateFileW(wpath.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                 nullptr);
        if (dir == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            // Being moved or deleted by another program just now.
            if (code == ERROR_SHARING_VIOLATION) return refused(code, err);
            return LockResult::Held;  // the drive reports it
        }
        LockResult r = lock_folder(dir, err);
        if (r == LockResult::Held)
            keep(dir, L"", false);
        else
            CloseHandle(dir);
        return r;
    }
    // Others may read, none may write; a disk device must stay shared for
    // the system's own use of it.
    DWORD share = device ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    bool created = false;
    bool writable = true;
    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD code = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT) {
        writable = false;
        h = CreateFileW(wpath.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        code = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    } else if (code == ERROR_FILE_NOT_FOUND && create_missing) {
        // With delete access, so that one left empty goes through this
        // handle and never by its name, which another file may hold by then.
        h = CreateFileW(wpath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        code = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        created = h != INVALID_HANDLE_VALUE;
    }
    if (code == ERROR_SHARING_VIOLATION) return refused(code, err);
    // What cannot be opened cannot be written either: the drive itself
    // reports it to the run as DOS would.
    if (h == INVALID_HANDLE_VALUE) return LockResult::Held;
    if (!device) {
        OVERLAPPED whole{};
        DWORD how = LOCKFILE_FAIL_IMMEDIATELY | (writable ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (!LockFileEx(h, how, 0, MAXDWORD, MAXDWORD, &whole)) {
            code = GetLastError();
            if (created) delete_on_close(h);
            CloseHandle(h);
            return refused(code, err);
        }
    }
    keep(h, full_path(wpath), created);
    return LockResult::Held;
}

void release_drive_locks() {
    for (Held& slot : held) {
        if (slot.handle == INVALID_HANDLE_VALUE) continue;
        LARGE_INTEGER size{};
        if (slot.created && GetFileSizeEx(slot.handle, &size) && size.QuadPart == 0) delete_on_close(slot.handle);
        CloseHandle(slot.handle);
        slot.handle = INVALID_HANDLE_VALUE;
    }
}

}  // namespace os
