// The mouse driver and search-path detectors. Their stop flags are counters
// of the run that nothing clears, so a line written in the first pass keeps
// the second pass from writing another.
#include "detect/detect.h"
#include "lines/lines.h"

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
bool autoexec_mouse_line(const char* line, const char* bootdrive) {
    if (dos::strstr(line, "PATH")) return false;
    char copy[LINE_SIZE];
    dos::strlcpy(copy, line, sizeof copy);
    rewrite_line(copy, STRIP_BATCH, bootdrive);
    if (char* blank = dos::strchr(copy, ' ')) *blank = 0;
    if (!name_part_holds_mouse(copy)) return false;
    if (!basic_line_test(line)) return false;
    return dos::strncmp(line, "SET", 3) != 0;
}

}  // namespace

void parse_mouse_driver(Run& run) {
    dos::rewind(run.oldconfig);
    dos::rewind(run.oldautoexec);
    first_match_scan(run.oldconfig, "MOUSE", LineTest::None, run.mousefound, config_mouse_line, [&run](char* line) {
        strip_real_filename(line, STRIP_CONFIG, run);
        write_line(run.newconfig, line);
        ++run.mousefound;
    });
    if (run.mousefound) return;
    auto extra = [&run](const char* line) { return autoexec_mouse_line(line, run.bootdrive); };
    first_match_scan(run.oldautoexec, "MOUSE", LineTest::None, run.mousefound, extra, [&run](char* line) {
        strip_real_filename(line, STRIP_BATCH, run);
        write_line(run.newautoexec, line);
        ++run.mousefound;
    });
}

void parse_path(Run& run) {
    dos::rewind(run.oldautoexec);
    first_match_scan(
        run.oldautoexec, "PATH", LineTest::Basic, run.foundpath,
        [](const char* line) { return !dos::strchr(line, '%'); },
        [&run](char* line) {
            write_line(run.newautoexec, line);
            ++run.foundpath;
        });
}

void parse_path2(Run& run) {
    dos::rewind(run.oldautoexec);
    first_match_scan(
        run.oldautoexec, "PATH", LineTest::Basic, run.foundpath,
        [](const char* line) { return dos::strchr(line, '%') != nullptr; },
        [&run](char* line) {
            write_line(run.newautoexec, line);
            ++run.foundpath;
        });
}
