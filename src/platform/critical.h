// The system's own critical-error handler: plain words for disk faults and
// two answers, try again or quit.
#pragma once

#include <cstdint>

// Indexed by the DOS critical-error code, then two texts of its own.
enum ErrText : int {
    ERR_SECTOR_NOT_FOUND = 8,
    ERR_GENERAL_FAILURE = 12,
    ERR_NOT_DISK_IO = 16,  // a failure that is not a disk input/output error
    ERR_ANSWER_LINE = 17,  // "[T]ry again  [Q]uit"
    ERR_COUNT = 18,
};
extern const char* const err_msg[ERR_COUNT];
extern char handler_msg[134];

// Installed with dos::harderr.
int handler(int errcode, int device, const void* header);
// Shows the text and waits for T (1, try again) or Q (2, quit).
std::int16_t error_win(const char* text);
