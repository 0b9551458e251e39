// Rewriting a picked driver line into its plain form: the loader in front is
// dropped, the driver keeps its path on the boot drive, config lines get
// "DEVICE=" in front, and menu and memory-manager lines are blanked.
#include "lines/lines.h"

namespace {

// The loader a line kept high had, to be put back in front of the plain line.
enum class Loader {
    None,
    DeviceHigh,  // DEVICEHIGH=, a CONFIG line
    Lh,          // LH, an AUTOEXEC line
    LoadHigh,    // LOADHIGH, an AUTOEXEC line
};

// What goes in front of the kept text.
enum class Front {
    None,   // the text names its own drive
    Drive,  // the boot drive
    Root,   // the boot drive's root: a driver named without a path
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == 0 || c == '\n' || c == '\r'; }

char* skip_blanks(char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// Past the word at p (up to a blank or the line's end).
char* skip_word(char* p) {
    while (!is_blank(*p) && !is_line_end(*p)) ++p;
    return p;
}

// The first backslash at or after from, never past the end of the line.
char* find_backslash(char* from) { return dos::strchr(from, '\\'); }

// Where the kept text starts for a chosen backslash, and what goes in front:
// a path that names its own drive keeps it.
char* apply_drive_rule(const char* line_start, char* backslash, Front& front) {
    if (backslash - line_start >= 2 && backslash[-1] == ':') {
        front = Front::None;
        return backslash - 2;
    }
    front = Front::Drive;
    return backslash;
}

// A driver named without a path: DOS takes it from the root of the boot
// drive, unless the name holds a drive of its own.
char* name_without_path(char* name, Front& front) {
    if (!name || is_line_end(*name)) return nullptr;
    front = name[1] == ':' ? Front::None : Front::Root;
    return name;
}

// The first word from p on that does not begin with one of the switch
// characters; null when the line ends first.
char* first_non_switch_word(char* p, const char* switch_chars) {
    for (;;) {
        p = skip_blanks(p);
        if (is_line_end(*p)) return nullptr;
        if (!dos::strchr(switch_chars, *p)) return p;
        p = skip_word(p);
    }
}

// DEVICEHIGH's driver: after the "=" that follows the keyword and its
// switches (/L:..., SIZE=...), or without "=" the first word that is no switch.
char* devicehigh_name(char* p) {
    for (;;) {
        p = skip_blanks(p);
        if (is_line_end(*p)) return nullptr;
        if (*p == '=') return skip_blanks(p + 1);
        if (*p == '/') {
            while (!is_blank(*p) && !is_line_end(*p) && *p != '=') ++p;
        } else if (dos::strncmp(p, "SIZE=", 5) == 0) {
            p = skip_word(p);
        } else {
            return p;
        }
    }
}

// Any of these anywhere makes the line an empty line on the boot floppy.
bool is_unwanted(const char* line) {
    static const char* const unwanted[] = {"MENUITEM", "SHELL=", "SUBMENU", "MENUDEFAULT", "[", "HIMEM", "EMM386"};
    for (const char* text : unwanted)
        if (dos::strstr(line, text)) return true;
    return false;
}

// DOS's own loader as the line's command: the word, then a blank or a switch.
bool begins_with_command(const char* line, const char* word) {
    std::size_t n = dos::strlen(word);
    return dos::strncmp(line, word, n) == 0 && (is_blank(line[n]) || line[n] == '/');
}

// The kept text of a LOADHI/LOADHIGH line, in the work copy. A program named
// without a path is taken from the root of the boot drive.
char* loadhi_start(char* work, char* keyword, Front& front) {
    if (char* backslash = find_backslash(keyword + 6)) return apply_drive_rule(work, backslash, front);
    char* high = dos::strstr(work, "LOADHIGH");
    char* after = high ? high + 8 : keyword + 6;
    if (*after == ' ') {
        *after = '\\';
    } else {
        after -= 1;  // the last letter of the keyword
        *after = '\\';
    }
    front = Front::Drive;
    return after;
}

// The kept text of an LH line without a backslash after LH: the program, the
// first word after LH that is not one of LH's own switches.
char* lh_start(char* work, char* lh, Front& front) {
    if (char* program = first_non_switch_word(lh + 2, "/")) {
        front = program[1] == ':' ? Front::None : Front::Drive;
        return program;
    }
    if (char* mouse = dos::strstr(work, "MOUSE")) {
        front = Front::Drive;
        return mouse;
    }
    return nullptr;
}

// A plain command or statement. A colon is a drive's only within the first
// word; otherwise the boot drive goes in front of the command, leading
// blanks and an echo-off "@" dropped.
char* plain_start(char* work, Front& front) {
    char* first = skip_blanks(work);
    char* p = first;
    while (!is_blank(*p) && *p != '/' && *p != ':' && !is_line_end(*p)) ++p;
    if (*p == ':') {
        front = Front::None;
        return p > work ? p - 1 : work;
    }
    if (*first == '@') first = skip_blanks(first + 1);
    front = Front::Drive;
    return first;
}

// The rewriting and, unless told not to, the blanking; true when the line was
// rebuilt from a kept text (the lines that end early or stay unchanged are
// not). loader: DOS's own loader that stood in front, where the mode has it.
bool rewrite(char* line, std::int16_t mode, const char* bootdrive, Loader& loader, bool blank = true) {
    char work[LINE_SIZE];
    dos::strlcpy(work, line, sizeof work);
    dos::strupr(work);

    char* kept = nullptr;  // null: the line goes on unchanged to the blanking
    Front front = Front::None;
    loader = Loader::None;

    if (dos::strstr(work, "386LOAD")) {
        char* prog = dos::strstr(work, "PROG=");
        if (!prog) {
            dos::printf("%s", "Unable to remove PROG= line in 386max loader!\n");
            return false;
        }
        kept = prog + 5;
        while (*kept == ' ') ++kept;
        front = kept[0] != 0 && kept[1] == ':' ? Front::None : Front::Drive;
    } else if (char* xload = dos::strstr(work, "XLOAD")) {
        if (char* backslash = find_backslash(xload + 5))
            kept = apply_drive_rule(work, backslash, front);
        else
            kept = name_without_path(first_non_switch_word(skip_word(xload + 5), "-/"), front);
    } else if (char* loadhi = dos::strstr(work, "LOADHI")) {
        if (!mode && begins_with_command(work, "LOADHIGH")) loader = Loader::LoadHigh;
        kept = loadhi_start(work, loadhi, front);
    } else if (char* high = dos::strstr(work, "DEVICEHIGH")) {
        if (mode && high == skip_blanks(work) && (is_blank(high[10]) || high[10] == '=' || high[10] == '/'))
            loader = Loader::DeviceHigh;
        if (char* backslash = find_backslash(high + 10))
            kept = apply_drive_rule(work, backslash, front);
        else
            kept = name_without_path(devicehigh_name(high + 10), front);
    } else if (char* lh = dos::strstr(work, "LH")) {
        if (work[0] == 'L') {
            if (!mode && begins_with_command(work, "LH")) loader = Loader::Lh;
            if (char* backslash = find_backslash(lh + 2))
                kept = apply_drive_rule(work, backslash, front);
            else
                kept = lh_start(work, lh, front);
        }
    } else if (dos::strstr(work, "SHELL=")) {  // NOLINT(bugprone-branch-clone): the order of the tests is the rule
        return false;
    } else if (char* device = dos::strstr(work, "DEVICE=")) {
        if (work[0] == 'D') {
            std::size_t length = dos::strlen(work);
            char* from = work + (length < 7 ? length : 7);
            if (char* backslash = find_backslash(from))
                kept = apply_drive_rule(work, backslash, front);
            else
                kept = name_without_path(skip_blanks(device + 7), front);
        }
    } else if (dos::strstr(work, "SET")) {
        return false;
    } else {
        kept = plain_start(work, front);
    }

    bool rebuilt = false;
    if (kept) {
        char result[LINE_SIZE];
        dos::strlcpy(result, mode ? "DEVICE=" : "", sizeof result);
        if (front != Front::None) dos::strlcat(result, bootdrive, sizeof result);
        if (front == Front::Root) dos::strlcat(result, "\\", sizeof result);
        // A result that does not fit would lose its end and its line feed:
        // the line is then left as it was.
        if (dos::strlcat(result, kept, sizeof result) < sizeof result) {
            dos::strlcpy(line, result, LINE_SIZE);
            rebuilt = true;
        }
    }
    if (blank && is_unwanted(line)) {
        dos::strlcpy(line, "\n", LINE_SIZE);
        return false;
    }
    return rebuilt;
}

// The loader back in front of the plain line; a line it would not fit in
// stays plain, which loads the same driver, only low.
void put_loader_back(char* line, Loader loader) {
    char result[LINE_SIZE];
    if (loader == Loader::DeviceHigh) {
        if (dos::strncmp(line, "DEVICE=", 7) != 0) return;
        dos::strlcpy(result, "DEVICEHIGH=", sizeof result);
        if (dos::strlcat(result, line + 7, sizeof result) < sizeof result) dos::strlcpy(line, result, LINE_SIZE);
        return;
    }
    dos::strlcpy(result, loader == Loader::Lh ? "LH " : "LOADHIGH ", sizeof result);
    if (dos::strlcat(result, line, sizeof result) < sizeof result) dos::strlcpy(line, result, LINE_SIZE);
}

}  // namespace

void rewrite_line(char* line, std::int16_t mode, const char* bootdrive) {
    Loader loader;
    rewrite(line, mode, bootdrive, loader);
}

void rewrite_manager_line(char* line, const char* bootdrive) {
    Loader loader;
    rewrite(line, STRIP_CONFIG, bootdrive, loader, false);
}

void strip_real_filename(char* line, std::int16_t mode, const char* bootdrive, const char* autoexec, Loaders loaders) {
    Loader loader;
    if (!rewrite(line, mode, bootdrive, loader)) return;
    if (mode == STRIP_BATCH) find_on_path(line, bootdrive, autoexec);
    if (loaders == Loaders::Keep && loader != Loader::None) put_loader_back(line, loader);
}
