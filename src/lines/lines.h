// Reading, testing and picking configuration lines, and rewriting a picked
// driver line into its plain, fully qualified form.
#pragma once

#include <cstdint>

#include "platform/dos.h"

constexpr int LINE_SIZE = 128;  // one piece: 127 characters and a zero

enum class LineTest {
    None,   // every line is active
    Basic,  // not "REM..." and not ":..."
    Full,   // basic, and not "[..." and no "MENU" anywhere
};

bool basic_line_test(const char* line);
bool full_line_test(const char* line);
bool passes_line_test(LineTest test, const char* line);

// The extra condition of a scan that has none.
inline bool no_extra(const char*) { return true; }

// First-match scan. The stop flag is looked at only after a read, so a
// non-zero flag at the start picks nothing; it is set to 1 after the action.
// Checks run on the upper-cased line in the order: keyword, test, extra.
template <class Extra, class Action>
void first_match_scan(dos::FILE* stream, const char* keyword, LineTest test, std::int16_t& stop, Extra extra,
                      Action action) {
    char line[LINE_SIZE];
    dos::rewind(stream);
    while (dos::fgets(line, LINE_SIZE, stream)) {
        if (stop) return;
        dos::strupr(line);
        if (!dos::strstr(line, keyword) || !passes_line_test(test, line) || !extra(line)) continue;
        action(line);
        stop = 1;
    }
}

// The same with a local stop flag, cleared as the scan starts.
template <class Extra, class Action>
void first_match_scan(dos::FILE* stream, const char* keyword, LineTest test, Extra extra, Action action) {
    std::int16_t stop = 0;
    first_match_scan(stream, keyword, test, stop, extra, action);
}

// All-match scan: every picked line, in file order.
template <class Extra, class Action>
void all_match_scan(dos::FILE* stream, const char* keyword, LineTest test, Extra extra, Action action) {
    char line[LINE_SIZE];
    dos::rewind(stream);
    while (dos::fgets(line, LINE_SIZE, stream)) {
        dos::strupr(line);
        if (!dos::strstr(line, keyword) || !passes_line_test(test, line) || !extra(line)) continue;
        action(line);
    }
}

// The first active line (full line test) holding the keyword, upper-cased
// with its line feed, into dest (at least LINE_SIZE bytes). 1 if picked.
std::int16_t get_standard_string(dos::FILE* stream, const char* keyword, char* dest);

// Strip modes.
constexpr std::int16_t STRIP_BATCH = 0;
constexpr std::int16_t STRIP_CONFIG = 1;

// Rewrites an upper-case line (LINE_SIZE buffer) in place: loader removed,
// boot drive put in front of a path without one, "DEVICE=" in front in
// config mode, menu and memory-manager lines blanked.
void strip_real_filename(char* line, std::int16_t mode);

// Appends a picked line to a working file. A line without its line feed
// (the last line of a file, or the first piece of a long line) gets one, so
// the next line written never runs into it.
void write_line(dos::FILE* stream, const char* line);
