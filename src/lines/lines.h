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

// An ECHO command (after blanks and an optional "@"): it only prints its
// text, so a keyword in it names no driver. Such lines fail the basic test.
bool echo_line(const char* line);
bool basic_line_test(const char* line);
bool full_line_test(const char* line);
bool passes_line_test(LineTest test, const char* line);

// The extra condition of a scan that has none.
inline bool no_extra(const char*) { return true; }

// The scanned files of a pass can be held in memory: their pieces, exactly
// as fgets gives them (at most 127 characters, text mode, up to Ctrl-Z),
// upper-cased once. A scan of a held stream walks those pieces instead of
// rereading the file from the disk. Held until forgotten, which must come
// before the stream is closed. A file the memory cannot hold stays read
// from the disk; false then.
bool hold_scan_file(dos::FILE* stream);
// The most a file takes held: well inside the DOS program's heap there; on
// the host 1 MB (some 25,000 lines), so that a huge file costs the run no
// more memory than a small one: it is reread instead.
constexpr std::size_t MAX_HELD_BYTES = sizeof(std::size_t) > 2 ? 0x100000ul : 0x3000ul;
void forget_scan_files();

// The upper-cased pieces of a stream from its start, one at a time: held
// ones, or read into the caller's buffer (LINE_SIZE bytes) and upper-cased.
// Of a held file, only the pieces that may hold the keyword are handed on:
// each piece keeps a mask of the characters in it, and a piece that lacks
// one of the keyword's is passed over (the keyword is looked at first, so
// such a piece would pick nothing).
class ScanLines {
public:
    ScanLines(dos::FILE* stream, const char* keyword);
    // The next piece, or null at the end. A held piece is not in buf.
    const char* next(char* buf);

private:
    dos::FILE* stream_;
    const char* held_ = nullptr;  // the next record of a held file
    std::size_t left_ = 0;
    std::uint16_t want_[4] = {0, 0, 0, 0};
};

// First-match scan. The stop flag is looked at only after a read, so a
// non-zero flag at the start picks nothing; after the action it is set to 1
// unless the action made it non-zero itself (a found-count that is also the
// stop flag keeps the action's count).
// Checks run on the upper-cased line in the order: keyword, test, extra.
// The action gets the line in a buffer of its own (LINE_SIZE bytes).
template <class Extra, class Action>
void first_match_scan(dos::FILE* stream, const char* keyword, LineTest test, std::int16_t& stop, Extra extra,
                      Action action) {
    char line[LINE_SIZE];
    ScanLines lines(stream, keyword);
    while (const char* piece = lines.next(line)) {
        if (stop) return;
        if (!dos::strstr(piece, keyword) || !passes_line_test(test, piece) || !extra(piece)) continue;
        if (piece != line) dos::strlcpy(line, piece, LINE_SIZE);
        action(line);
        if (!stop) stop = 1;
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
    ScanLines lines(stream, keyword);
    while (const char* piece = lines.next(line)) {
        if (!dos::strstr(piece, keyword) || !passes_line_test(test, piece) || !extra(piece)) continue;
        if (piece != line) dos::strlcpy(line, piece, LINE_SIZE);
        action(line);
    }
}

// The first active line (full line test) holding the keyword, upper-cased
// with its line feed, into dest (at least LINE_SIZE bytes). 1 if picked.
std::int16_t get_standard_string(dos::FILE* stream, const char* keyword, char* dest);

// Strip modes.
constexpr std::int16_t STRIP_BATCH = 0;
constexpr std::int16_t STRIP_CONFIG = 1;

// What becomes of DOS's own loaders (DEVICEHIGH=, LH, LOADHIGH): dropped,
// or, where the floppy keeps the machine's memory managers, put back in
// front of the plain line (DEVICEHIGH= in place of DEVICE=, LH or LOADHIGH
// and a blank before the program). Every other loader is always dropped.
enum class Loaders : std::uint8_t { Drop, Keep };

// Rewrites an upper-case line (LINE_SIZE buffer) in place: loader removed,
// boot drive ("C:") put in front of a path without one, "DEVICE=" in front
// in config mode, menu and memory-manager lines blanked.
// In batch mode a program named on the boot drive without a directory is
// then looked up as the machine's command interpreter found it (see
// find_on_path, with autoexec).
void strip_real_filename(char* line, std::int16_t mode, const char* bootdrive, const char* autoexec,
                         Loaders loaders = Loaders::Drop);

// A memory manager's CONFIG line rewritten like any driver line (config
// mode), but not blanked.
void rewrite_manager_line(char* line, const char* bootdrive);

// The same rewriting without the look-up: text only, reads no file.
void rewrite_line(char* line, std::int16_t mode, const char* bootdrive);

// A batch line whose program is "C:NAME" or "C:\NAME" (no directory, C: the
// boot drive): when the program is not in the root of C: but in a directory
// of the PATH that the AUTOEXEC file being scanned (autoexec, its name) sets
// (its first PATH line as the PATH detectors pick it), that directory goes
// in front of the name. Tried: the
// name as written when it has an extension, else .COM, .EXE, .BAT; the root
// first, then each PATH directory in order. Any other line stays.
void find_on_path(char* line, const char* bootdrive, const char* autoexec);

// Appends a picked line to a working file. A line without its line feed
// (the last line of a file, or the first piece of a long line) gets one, so
// the next line written never runs into it.
void write_line(dos::FILE* stream, const char* line);
