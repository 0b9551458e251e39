// Making the floppy: the drive A: warning, FORMAT and SYS, the cleaning of
// the working files, and the clean-up of a run.
#pragma once

#include <cstdint>

#include "detect/run.h"

extern char format_command[128];

void warn_list(const Run& run, const char* dir);  // may end the program with status 1
// format_sysdisk's results: both did their work (0), or why not.
constexpr std::int16_t FORMAT_NOT_FOUND = -1;       // FORMAT or SYS is not on the search path
constexpr std::int16_t FORMAT_NO_INTERPRETER = -2;  // the interpreter cannot be started (said so)
constexpr std::int16_t FORMAT_FAILED = 1;           // a command failed or left no system disk (said which)
// 0 when FORMAT and then SYS both ran and the floppy shows their work.
std::int16_t format_sysdisk(const Run& run);
// Before the floppy is touched: the memory and the room on C: the cleaning
// will need are there (the room held by a claimed file). 0, or 1 after a
// failure, which it has reported and cleaned up.
std::int16_t claim_cleaning(Run& run);
// 0 when done; 1 after a failure, which it has reported and cleaned up.
std::int16_t remove_duplicate_lines(Run& run);
// Deletes the working files the run created (never a file of the user's).
void remove_working_files(Run& run);
// Closes the run's streams and deletes its working files.
void closeall(Run& run);
