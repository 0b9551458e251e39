// The message catalogue and the answer letters.
#pragma once

#include "detect/run.h"

constexpr int RSC_COUNT = 82;
// Texts by number; numbers without a text hold null. "%s" stands for progname.
extern const char* const rsc_str[RSC_COUNT];
// "YNQTC": yes, no, quit, try again, and one more; no terminating zero.
extern const char answer_letters[5];

// Prints catalogue entry n with the run's progname for its "%s".
void show(const Run& run, int n);
