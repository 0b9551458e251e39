// Line tests and the shared keyword look-up of the configuration files.
#include "lines/lines.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool echo_line(const char* line) {
    while (is_blank(*line)) ++line;
    if (*line == '@') {
        ++line;
        while (is_blank(*line)) ++line;
    }
    if (dos::strncmp(line, "ECHO", 4) != 0) return false;
    char next = line[4];
    return is_blank(next) || next == '.' || next == ':' || next == '\n' || next == '\r' || next == 0;
}

bool basic_line_test(const char* line) {
    return dos::strncmp(line, "REM", 3) != 0 && line[0] != ':' && !echo_line(line);
}

bool full_line_test(const char* line) {
    return basic_line_test(line) && line[0] != '[' && !dos::strstr(line, "MENU");
}

bool passes_line_test(LineTest test, const char* line) {
    switch (test) {
    case LineTest::Basic:
        return basic_line_test(line);
    case LineTest::Full:
        return full_line_test(line);
    case LineTest::None:
        break;
    }
    return true;
}

std::int16_t get_standard_string(dos::FILE* stream, const char* keyword, char* dest) {
    std::int16_t picked = 0;
    dest[0] = 0;
    first_match_scan(stream, keyword, LineTest::Full, no_extra, [&](const char* line) {
        dos::strlcpy(dest, line, LINE_SIZE);
        picked = 1;
    });
    return picked;
}

void write_line(dos::FILE* stream, const char* line) {
    dos::fputs(line, stream);
    std::size_t n = dos::strlen(line);
    if (n == 0 || line[n - 1] != '\n') dos::fputs("\n", stream);
}
