// The system's own critical-error handler: plain words for disk faults and
// two answers, try again or quit.
#pragma once

#include <cstdint>

// Indexed by the DOS critical-error code; 16 is a failure that is not a
// disk input/output error, 17 the answer line.
extern const char* const err_msg[18];
extern char handler_msg[134];

// Installed with dos::harderr.
int handler(int errcode, int device, const void* header);
// Shows the text and waits for T (1, try again) or Q (2, quit).
std::int16_t error_win(const char* text);
