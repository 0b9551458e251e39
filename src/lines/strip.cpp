// Rewriting a picked driver line into its plain form: the loader in front is
// dropped, the driver keeps its path on the boot drive, config lines get
// "DEVICE=" in front, and menu and memory-manager lines are blanked.
#include "lines/lines.h"

#include "run/state.h"

namespace {

// The first backslash at or after from, never past the end of the line.
char* find_backslash(char* from) { return dos::strchr(from, '\\'); }

// Where the kept text starts for a chosen backslash, and whether the boot
// drive goes in front: a path that names its own drive keeps it.
char* apply_drive_rule(char* line_start, char* backslash, bool& add_drive) {
    if (backslash - line_start >= 2 && backslash[-1] == ':') {
        add_drive = false;
        return backslash - 2;
    }
    add_drive = true;
    return backslash;
}

// Any of these anywhere makes the line an empty line on the boot floppy.
bool is_unwanted(const char* line) {
    static const char* const unwanted[] = {"MENUITEM", "SHELL=", "SUBMENU", "MENUDEFAULT", "[", "HIMEM", "EMM386"};
    for (const char* text : unwanted)
        if (dos::strstr(line, text)) return true;
    return false;
}

void blank_if_unwanted(char* line) {
    if (is_unwanted(line)) dos::strlcpy(line, "\n", LINE_SIZE);
}

// The kept text of a LOADHI/LOADHIGH line, in the work copy. A program named
// without a path is taken from the root of the boot drive.
char* loadhi_start(char* work, char* keyword, bool& add_drive) {
    if (char* backslash = find_backslash(keyword + 6)) return apply_drive_rule(work, backslash, add_drive);
    char* high = dos::strstr(work, "LOADHIGH");
    char* after = high ? high + 8 : keyword + 6;
    if (*after == ' ') {
        *after = '\\';
    } else {
        after -= 1;  // the last letter of the keyword
        *after = '\\';
    }
    add_drive = true;
    return after;
}

}  // namespace

void strip_real_filename(char* line, std::int16_t mode) {
    char work[LINE_SIZE];
    dos::strlcpy(work, line, sizeof work);
    dos::strupr(work);

    char* kept = nullptr;  // null: the line goes on unchanged to the blanking
    bool add_drive = false;

    if (dos::strstr(work, "386LOAD")) {
        char* prog = dos::strstr(work, "PROG=");
        if (!prog) {
            dos::printf("%s", "Unable to remove PROG= line in 386max loader!\n");
            return;
        }
        kept = prog + 5;
        while (*kept == ' ') ++kept;
        add_drive = !(kept[0] != 0 && kept[1] == ':');
    } else if (char* xload = dos::strstr(work, "XLOAD")) {
        if (char* backslash = find_backslash(xload + 5)) kept = apply_drive_rule(work, backslash, add_drive);
    } else if (char* loadhi = dos::strstr(work, "LOADHI")) {
        kept = loadhi_start(work, loadhi, add_drive);
    } else if (char* high = dos::strstr(work, "DEVICEHIGH")) {
        if (char* backslash = find_backslash(high + 10)) kept = apply_drive_rule(work, backslash, add_drive);
    } else if (char* lh = dos::strstr(work, "LH")) {
        if (work[0] == 'L') {
            if (char* backslash = find_backslash(lh + 2)) {
                kept = apply_drive_rule(work, backslash, add_drive);
            } else if (char* mouse = dos::strstr(work, "MOUSE")) {
                // A mouse driver named without a path: like a plain command.
                kept = mouse;
                add_drive = true;
            }
        }
    } else if (dos::strstr(work, "SHELL=")) {
        return;
    } else if (dos::strstr(work, "DEVICE=")) {
        if (work[0] == 'D') {
            std::size_t length = dos::strlen(work);
            char* from = work + (length < 7 ? length : 7);
            if (char* backslash = find_backslash(from)) kept = apply_drive_rule(work, backslash, add_drive);
        }
    } else if (dos::strstr(work, "SET")) {
        return;
    } else if (char* colon = dos::strchr(work, ':')) {
        kept = colon > work ? colon - 1 : work;
        add_drive = false;
    } else {
        kept = work;
        add_drive = true;
    }

    if (kept) {
        char result[LINE_SIZE];
        dos::strlcpy(result, mode ? "DEVICE=" : "", sizeof result);
        if (add_drive) dos::strlcat(result, bootdrive, sizeof result);
        // A result that does not fit would lose its end and its line feed:
        // the line is then left as it was.
        if (dos::strlcat(result, kept, sizeof result) < sizeof result) dos::strlcpy(line, result, LINE_SIZE);
    }
    blank_if_unwanted(line);
}
