// The cleaning of a working file: every line that repeats an earlier whole
// line goes, the first of each text staying in its place.
#pragma once

#include <cstddef>

enum class Dedupe {
    Done,      // the file now holds its lines without repeats
    Empty,     // nothing to read: the file left as it was
    NoMemory,  // not enough memory for the file's lines: the file as it was
    Failed,    // reading, writing or putting the cleaned file in place failed
};

// The cleaned text goes to a new file under the first of tmp_names that
// nothing has yet, and takes path's place once whole. tmp_in_use names that
// file while it is there (the caller deletes it on a failure); null when
// no such file is left behind.
Dedupe remove_repeated_lines(const char* path, const char* const* tmp_names, std::size_t tmp_count,
                             const char*& tmp_in_use);
