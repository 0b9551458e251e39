// The cleaning of a working file: every line that repeats an earlier whole
// line goes, the first of each text staying in its place.
#pragma once

#include <cstddef>
#include <cstdint>

enum class Dedupe {
    Done,      // the file now holds its lines without repeats
    Empty,     // nothing to read: the file left as it was
    NoMemory,  // not enough memory for the file's lines: the file as it was
    Failed,    // reading, writing or putting the cleaned file in place failed
};

// The cleaned text goes to the file tmp_in_use names when set (claimed
// before), else to a new file under the first of tmp_names that nothing
// has yet, and takes path's place once whole. tmp_in_use names that
// file while it is there (the caller deletes it on a failure); null when
// no such file is left behind.
Dedupe remove_repeated_lines(const char* path, const char* const* tmp_names, std::size_t tmp_count,
                             const char*& tmp_in_use);

// What cleaning a file takes: spare memory for its lines, and room on its
// drive for the cleaned text (bytes at most).
struct CleaningNeeds {
    std::uint32_t memory = 0;
    std::uint32_t disk = 0;
};
// Done with the needs filled in; Empty when the file holds nothing (no
// cleaning); NoMemory when it holds more than could ever be held; Failed
// when it cannot be read.
Dedupe cleaning_needs(const char* path, CleaningNeeds& needs);
// Claims the cleaning's file before anything else may take what it needs:
// a new file under the first free one of tmp_names, filled with `bytes`
// bytes so that their room on the drive is the cleaning's. tmp_in_use
// names it once created (the caller deletes it when the run ends before
// the cleaning). False when no name is free or the drive cannot hold it.
bool claim_tmp(const char* const* tmp_names, std::size_t tmp_count, std::uint32_t bytes, const char*& tmp_in_use);
