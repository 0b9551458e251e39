// The message catalogue; the answer letters are in platform/answers.h.
#pragma once

#include "detect/run.h"
#include "platform/answers.h"

constexpr int RSC_COUNT = 82;
// Texts by number; numbers without a text hold null. "%s" stands for progname.
extern const char* const rsc_str[RSC_COUNT];

// Catalogue entries by name: each value is the entry's number. A screen's
// run of entries is named by its first and last.
namespace msg {
enum Text : int {
    WARNING_FIRST = 0,  // the drive A: warning and its question
    WARNING_LAST = 3,
    USAGE_FIRST = 4,  // the usage screen, up to PRESS_ANY_KEY
    USAGE_LAST = 16,
    PRESS_ANY_KEY = 16,
    TITLE_COMPANY = 18,
    TITLE_UTILITY = 19,
    TITLE_MADE_BY = 20,
    MAKE_A_BOOT_DISK = 21,  // the first question
    CANT_WRITE_BOOT_FILES = 22,
    CANT_CLEAN_BOOT_FILES = 23,
    // kept on purpose: these two name the files BOOTDSK.SYS and BOOTDSK.BAT,
    // not BOOTDISK.SYS and BOOTDISK.BAT.
    CANT_OPEN_NEW_CONFIG = 24,
    CANT_OPEN_NEW_AUTO = 25,
    SCANNING = 26,
    FORMATTING = 27,
    CANT_RUN_FORMAT = 28,  // followed by FORMAT_MISSING and SEE_DOCUMENTATION
    FORMAT_MISSING = 29,
    SEE_DOCUMENTATION = 30,
    CLEANING_UP = 31,
    COPYING = 32,
    FAILURE_FIRST = 33,  // the failure screen
    FAILURE_LAST = 38,
    FINISHED_FIRST = 39,  // the finished screen's start
    FINISHED_LAST = 42,
    WIN95_RESTART_FIRST = 43,
    WIN95_RESTART_LAST = 45,
    DRIVERS_NOTE_FIRST = 46,
    DRIVERS_NOTE_LAST = 53,
    NO_CDROM_EXTENSIONS = 54,
    NO_MOUSE_DRIVER = 55,
    INTRO_FIRST = 57,
    INTRO_LAST = 66,
    FORMAT_NOTE_FIRST = 67,  // how to answer FORMAT's questions
    FORMAT_NOTE_LAST = 71,
    RESET_FIRST = 75,
    RESET_LAST = 76,
    MEMORY_ERROR = 77,
    NO_CONFIG_FILES_FIRST = 78,
    NO_CONFIG_FILES_LAST = 81,
};
}  // namespace msg

// Prints catalogue entry n with the run's progname for its "%s".
void show(const Run& run, int n);
// Prints entries first to last in order.
void show_range(const Run& run, int first, int last);
