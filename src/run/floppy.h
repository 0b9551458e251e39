// Making the floppy: the drive A: warning, FORMAT and SYS, the cleaning of
// the working files, and the clean-up of a run.
#pragma once

#include <cstdint>

#include "detect/run.h"

extern char format_command[128];

void warn_list(const Run& run, const char* dir);  // may end the program with status 1
std::int16_t format_sysdisk();                    // 0 when FORMAT and then SYS both ran
// 0 when done; 1 after a failure, which it has reported and cleaned up.
std::int16_t remove_duplicate_lines(Run& run);
// Deletes the working files the run created (never a file of the user's).
void remove_working_files(Run& run);
// Closes the run's streams and deletes its working files.
void closeall(Run& run);
