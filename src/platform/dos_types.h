// The vocabulary shared by every drive of the host platform and the FAT
// volume code: results, DOS error codes, file attributes, directory entries
// and paths. Host-side only (uses the standard library).
#pragma once

#include <string>
#include <vector>

namespace dosfs {

// Result of a drive or volume operation: 0, a DOS error code (2 file not
// found, 3 path not found, 5 access denied, ...), or a critical error that
// goes to the installed handler: critical(code) with the DOS critical-error
// code, or DEVICE_ERROR for a failure that is not a disk input/output error.
using Result = int;
constexpr Result CRITICAL = 0x100;
constexpr Result critical(int code) { return CRITICAL | code; }
constexpr Result DEVICE_ERROR = 0x200;
constexpr bool is_critical(Result r) { return r >= CRITICAL; }

// DOS error codes.
constexpr Result E_NOT_FOUND = 2, E_PATH_NOT_FOUND = 3, E_ACCESS = 5, E_NO_MORE = 18;
// Not enough free clusters for the data (DOS's "disk full" error).
constexpr Result E_DISK_FULL = 39;
// DOS critical-error codes.
constexpr int C_WRITE_PROTECT = 0, C_NOT_READY = 2, C_CRC = 4, C_SEEK = 6, C_UNKNOWN_MEDIA = 7, C_SECTOR_NOT_FOUND = 8,
              C_WRITE_FAULT = 10, C_READ_FAULT = 11, C_GENERAL = 12;

// DOS file attributes.
constexpr unsigned A_RDONLY = 0x01, A_HIDDEN = 0x02, A_SYSTEM = 0x04, A_LABEL = 0x08, A_DIR = 0x10, A_ARCH = 0x20;

struct DirEntry {
    std::string name;  // 8.3 upper case with the dot ("IO.SYS", "GAMES")
    unsigned attributes = 0;
    unsigned long size = 0;
};

// Paths given to a drive are absolute within it and already normalised:
// components without "." or "..", e.g. {"DOS", "MOUSE.COM"}; {} is the root.
using DosPath = std::vector<std::string>;

// Local date and time as DOS stamps files with it.
struct LocalTime {
    int year = 1980, month = 1, day = 1;  // month and day from 1
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};
// The one clock every file stamp and serial number comes from. The default
// reads the system's local time; tests pin it with set_clock (null restores).
using ClockFn = LocalTime (*)();
void set_clock(ClockFn clock);
LocalTime now();

// A moment given in seconds since 1970-01-01 00:00:00 UTC, as DOS can stamp
// it: moments before 1980 are 1980-01-01 00:00:00, after 2107 the last
// second of 2107.
LocalTime utc_time(long long seconds);
// Pins the clock at one moment for the rest of the run: a reproducible run
// stamps every file and numbers every volume from it.
void set_fixed_time(const LocalTime& moment);

}  // namespace dosfs
