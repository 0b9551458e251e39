// With --high the floppy starts as the machine does: its XMS manager, its
// EMS/UMB manager and its DOS= line come first, so that DOS and the drivers
// the machine loaded high load high again.
#include "detect/detect.h"
#include "lines/lines.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_word(char c) { return c == 0 || c == '.' || c == '\n' || c == '\r' || is_blank(c); }

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// The file name of the driver on a DEVICE= or DEVICEHIGH= line (the last
// part of its path); null on any other line.
const char* driver_name(const char* line) {
    line = skip_blanks(line);
    if (dos::strncmp(line, "DEVICE", 6) != 0) return nullptr;
    const char* p = dos::strchr(line, '=');
    if (!p) return nullptr;
    p = skip_blanks(p + 1);
    const char* name = p;
    for (; *p && !is_blank(*p) && *p != '\n' && *p != '\r'; ++p)
        if (*p == '\\' || *p == ':') name = p + 1;
    return name;
}

// The line loads one of the named drivers (name and extension, any extension).
bool loads_one_of(const char* line, const char* const* names, int count) {
    const char* name = driver_name(line);
    if (!name) return false;
    for (int i = 0; i < count; ++i) {
        std::size_t n = dos::strlen(names[i]);
        if (dos::strncmp(name, names[i], n) == 0 && ends_word(name[n])) return true;
    }
    return false;
}

const char* const xms_managers[] = {"HIMEM", "HIMEMX"};
const char* const ems_managers[] = {"EMM386", "JEMM386", "JEMMEX"};

bool xms_manager(const char* line) { return loads_one_of(line, xms_managers, 2); }
bool ems_manager(const char* line) { return loads_one_of(line, ems_managers, 3); }

// DOS=HIGH, DOS=UMB, DOS = HIGH,UMB and the like.
bool dos_line(const char* line) {
    line = skip_blanks(line);
    return dos::strncmp(line, "DOS", 3) == 0 && *skip_blanks(line + 3) == '=';
}

}  // namespace

void keep_memory_managers(Run& run) {
    if (!run.high || run.managers_kept) return;
    char xms[LINE_SIZE] = "", ems[LINE_SIZE] = "", dos_equals[LINE_SIZE] = "";
    auto take = [](char* into) { return [into](char* line) { dos::strlcpy(into, line, LINE_SIZE); }; };
    first_match_scan(run.oldconfig, "HIMEM", LineTest::Basic, xms_manager, take(xms));
    first_match_scan(run.oldconfig, "EMM", LineTest::Basic, ems_manager, take(ems));
    if (!xms[0] && !ems[0]) return;  // no manager: the floppy is as without the option
    first_match_scan(run.oldconfig, "DOS", LineTest::Basic, dos_line, take(dos_equals));
    dos::rewind(run.oldconfig);

    // The XMS manager before the EMS/UMB manager, as both need it so.
    char* const managers[] = {xms, ems};
    for (char* line : managers) {
        if (!line[0]) continue;
        rewrite_manager_line(line, run.bootdrive);
        write_line(run.newconfig, line);
    }
    if (dos_equals[0]) write_line(run.newconfig, dos_equals);
    run.managers_kept = true;
}
