// The mouse driver and search-path detectors. Their stop flags are global
// counters that nothing clears, so a line written in the first pass keeps
// the second pass from writing another.
#include "detect/detect.h"
#include "lines/lines.h"
#include "run/state.h"

namespace {

// The file-name part of text holds "MOUSE" (a slash splits like a backslash).
bool name_part_holds_mouse(const char* text) {
    char name[dos::MAXFILE];
    dos::fnsplit(text, nullptr, nullptr, name, nullptr);
    return dos::strstr(name, "MOUSE") != nullptr;
}

// CONFIG: no "PATH", a "=", and the text after the first "=" names a mouse file.
bool config_mouse_line(const char* line) {
    if (dos::strstr(line, "PATH")) return false;
    const char* eq = dos::strchr(line, '=');
    return eq && name_part_holds_mouse(eq + 1);
}

// AUTOEXEC, in this order (the rewriting of the test copy may print its
// message): no "PATH"; the rewritten copy's first word names a mouse file;
// the basic line test; not beginning with "SET". The copy is not looked up
// along the PATH: that only puts a directory in front of the same name.
bool autoexec_mouse_line(const char* line) {
    if (dos::strstr(line, "PATH")) return false;
    char copy[LINE_SIZE];
    dos::strlcpy(copy, line, sizeof copy);
    rewrite_line(copy, STRIP_BATCH);
    if (char* blank = dos::strchr(copy, ' ')) *blank = 0;
    if (!name_part_holds_mouse(copy)) return false;
    if (!basic_line_test(line)) return false;
    return dos::strncmp(line, "SET", 3) != 0;
}

}  // namespace

void parse_mouse_driver() {
    dos::rewind(oldconfig);
    dos::rewind(oldautoexec);
    first_match_scan(oldconfig, "MOUSE", LineTest::None, mousefound, config_mouse_line, [](char* line) {
        strip_real_filename(line, STRIP_CONFIG);
        write_line(newconfig, line);
        ++mousefound;
    });
    if (mousefound) return;
    first_match_scan(oldautoexec, "MOUSE", LineTest::None, mousefound, autoexec_mouse_line, [](char* line) {
        strip_real_filename(line, STRIP_BATCH);
        write_line(newautoexec, line);
        ++mousefound;
    });
}

void parse_path() {
    dos::rewind(oldautoexec);
    first_match_scan(
        oldautoexec, "PATH", LineTest::Basic, foundpath, [](const char* line) { return !dos::strchr(line, '%'); },
        [](char* line) {
            write_line(newautoexec, line);
            ++foundpath;
        });
}

void parse_path2() {
    dos::rewind(oldautoexec);
    first_match_scan(
        oldautoexec, "PATH", LineTest::Basic, foundpath, [](const char* line) { return dos::strchr(line, '%') != nullptr; },
        [](char* line) {
            write_line(newautoexec, line);
            ++foundpath;
        });
}
