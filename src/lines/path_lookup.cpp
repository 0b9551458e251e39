// A program named on the boot drive without a directory, looked up the way
// the machine's command interpreter found it: the root of C: first, then
// each directory of the PATH that the AUTOEXEC file being scanned sets. On
// the floppy, "C:NAME" is only looked for in C:'s current directory, so a
// program that lived on the PATH needs its directory in front.
#include "lines/lines.h"

namespace {

constexpr int NAME_SIZE = 13;  // an 8.3 name, its dot and the zero
constexpr unsigned ATTR_LABEL = 0x08;
constexpr unsigned ATTR_DIRECTORY = 0x10;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == 0 || c == '\n' || c == '\r'; }

// Where the program's name ends in the line.
bool ends_name(char c) { return is_blank(c) || c == '/' || is_line_end(c); }

// Characters DOS refuses in a name, wildcards and separators included.
bool bad_name_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x21 || dos::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr;
}

// An 8.3 name: one to eight characters, then optionally a dot and one to
// three. Anything else (a directory, a wildcard, a long name) is not looked up.
bool valid_name(const char* name, std::size_t n, bool& has_ext) {
    std::size_t dot = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (name[i] == '.' && dot == n) {
            dot = i;
        } else if (bad_name_char(name[i])) {
            return false;
        }
    }
    if (dot == 0 || dot > 8) return false;
    has_ext = dot < n;
    return !has_ext || (n - dot - 1 >= 1 && n - dot - 1 <= 3);
}

bool is_file(const char* path) {
    unsigned attributes = 0;
    return dos::_dos_getfileattr(path, &attributes) == 0 && !(attributes & (ATTR_LABEL | ATTR_DIRECTORY));
}

// dir has no final backslash ("C:" for the root, "C:\DRIVERS").
bool found_in(const char* dir, const char* program, bool has_ext) {
    static const char* const extensions[] = {".COM", ".EXE", ".BAT"};
    char path[dos::MAXPATH];
    dos::strlcpy(path, dir, sizeof path);
    dos::strlcat(path, "\\", sizeof path);
    if (dos::strlcat(path, program, sizeof path) >= sizeof path) return false;
    if (has_ext) return is_file(path);
    std::size_t base = dos::strlen(path);
    for (const char* ext : extensions) {
        path[base] = 0;
        if (dos::strlcat(path, ext, sizeof path) < sizeof path && is_file(path)) return true;
    }
    return false;
}

// The PATH line of the AUTOEXEC file being scanned, picked as the PATH
// detectors pick theirs: the first active line holding PATH and no "%",
// else the first holding a "%". Read through a stream of its own, so the
// scan under way keeps its place. Empty when there is none.
void machine_path_line(const char* autoexec, char* out) {
    out[0] = 0;
    dos::FILE* f = dos::fopen(autoexec, "rt");
    if (!f) return;
    char line[LINE_SIZE];
    bool have_percent_line = false;
    while (dos::fgets(line, LINE_SIZE, f)) {
        dos::strupr(line);
        if (!dos::strstr(line, "PATH") || !basic_line_test(line)) continue;
        if (!dos::strchr(line, '%')) {
            dos::strlcpy(out, line, LINE_SIZE);
            break;
        }
        if (!have_percent_line) {
            dos::strlcpy(out, line, LINE_SIZE);
            have_percent_line = true;
        }
    }
    dos::fclose(f);
}

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// The directory list of "PATH X;Y", "PATH=X;Y" or "SET PATH=X;Y"; null for
// any other line that holds PATH (another variable, a program's name).
const char* path_value(const char* line) {
    const char* p = skip_blanks(line);
    if (*p == '@') p = skip_blanks(p + 1);
    if (dos::strncmp(p, "SET", 3) == 0 && is_blank(p[3])) {
        p = skip_blanks(p + 3);
        return dos::strncmp(p, "PATH=", 5) == 0 ? p + 5 : nullptr;
    }
    if (dos::strncmp(p, "PATH", 4) != 0) return nullptr;
    p += 4;
    if (!is_blank(*p) && *p != '=' && *p != ';') return nullptr;
    p = skip_blanks(p);
    if (*p == '=') p = skip_blanks(p + 1);
    return p;
}

bool holds(const char* text, std::size_t n, const char* what) {
    std::size_t w = dos::strlen(what);
    for (std::size_t i = 0; i + w <= n; ++i)
        if (dos::strncmp(text + i, what, w) == 0) return true;
    return false;
}

// One PATH entry as a directory of the boot drive without its final
// backslash; false for an entry the look-up passes over: empty, holding a
// variable ("%") or a wildcard, on another drive, climbing with "..", the
// root (already looked at), or too long for a DOS path.
bool entry_dir(const char* entry, std::size_t n, const char* bootdrive, char* dir) {
    while (n && is_blank(*entry)) {
        ++entry;
        --n;
    }
    while (n && is_blank(entry[n - 1])) --n;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(entry[i]);
        if (c < 0x20 || c == '%' || c == '*' || c == '?') return false;
    }
    if (holds(entry, n, "..")) return false;
    if (n >= 2 && entry[1] == ':') {
        if (entry[0] != bootdrive[0]) return false;
        entry += 2;
        n -= 2;
    }
    while (n && entry[n - 1] == '\\') --n;
    if (n == 0) return false;
    // Leave room for a backslash and an 8.3 name with its extension.
    std::size_t drive = dos::strlen(bootdrive);
    std::size_t need = drive + (entry[0] == '\\' ? 0 : 1) + n;
    if (need + 1 + NAME_SIZE - 1 >= static_cast<std::size_t>(dos::MAXPATH)) return false;
    dos::strlcpy(dir, bootdrive, dos::MAXPATH);
    if (entry[0] != '\\') dos::strlcat(dir, "\\", dos::MAXPATH);
    std::size_t at = dos::strlen(dir);
    for (std::size_t i = 0; i < n; ++i) dir[at + i] = entry[i];
    dir[at + n] = 0;
    return true;
}

}  // namespace

void find_on_path(char* line, const char* bootdrive, const char* autoexec) {
    std::size_t drive = dos::strlen(bootdrive);
    if (dos::strncmp(line, bootdrive, drive) != 0) return;
    char* name = line + drive;
    if (*name == '\\') ++name;
    const char* end = name;
    while (!ends_name(*end)) ++end;
    std::size_t n = static_cast<std::size_t>(end - name);
    bool has_ext = false;
    if (n >= NAME_SIZE || !valid_name(name, n, has_ext)) return;
    char program[NAME_SIZE];
    for (std::size_t i = 0; i < n; ++i) program[i] = name[i];
    program[n] = 0;

    // Found in the root, the line runs as it stands.
    if (found_in(bootdrive, program, has_ext)) return;

    char path_line[LINE_SIZE] = {};
    machine_path_line(autoexec, path_line);
    const char* value = path_value(path_line);
    if (!value) return;
    const char* value_end = value;
    while (!is_line_end(*value_end)) ++value_end;
    // A line cut at 127 characters may have lost the end of its last entry.
    if (dos::strlen(path_line) == static_cast<std::size_t>(LINE_SIZE - 1) && !dos::strchr(path_line, '\n')) {
        while (value_end > value && value_end[-1] != ';') --value_end;
    }

    for (const char* entry = value; entry < value_end;) {
        const char* stop = entry;
        while (stop < value_end && *stop != ';') ++stop;
        char dir[dos::MAXPATH];
        std::size_t n = static_cast<std::size_t>(stop - entry);
        if (entry_dir(entry, n, bootdrive, dir) && found_in(dir, program, has_ext)) {
            char result[LINE_SIZE];
            dos::strlcpy(result, dir, sizeof result);
            dos::strlcat(result, "\\", sizeof result);
            // A line that would not fit stays as the rules made it.
            if (dos::strlcat(result, name, sizeof result) < sizeof result) dos::strlcpy(line, result, LINE_SIZE);
            return;
        }
        entry = stop + 1;
    }
}
