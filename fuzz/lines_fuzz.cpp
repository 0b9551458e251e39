// Feeds arbitrary lines to the rewriting and arbitrary files to the scans.
// The first byte picks the target; the rest is the line or the file. Drive
// C: is a small machine whose PATH leads to a few programs, so batch lines
// are looked up; one target also gives it a fuzzed AUTOEXEC file.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lines/lines.h"
#include "platform/host/host.h"

namespace {

std::string console_sink;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "lines_fuzz: %s\n", what);
        std::abort();
    }
}

void put(const host::DosPath& path, const std::string& bytes) {
    check(host::drive('C')->write_file(path, bytes) == 0, "cannot write a fixture file");
}

const std::string kAutoexec = "PATH C:\\DOS;\\DRIVERS;D:\\X;%WINDIR%\r\nLH CTMOUSE\r\n";

// The machine: programs in the root, in two PATH directories and in one
// directory off the PATH, a folder named like a program.
const char* drive_dir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/qb-fuzz-XXXXXX";
        check(::mkdtemp(pattern) != nullptr, "no temporary folder");
        host::set_drive('C', host::make_folder_drive(pattern));
        host::Drive* c = host::drive('C');
        check(c != nullptr, "no drive C:");
        for (const host::DosPath& sub :
             {host::DosPath{"DOS"}, host::DosPath{"DRIVERS"}, host::DosPath{"GAMES"}, host::DosPath{"DOS", "TOOL.EXE"}})
            check(c->make_dir(sub) == 0, "no fixture folder");
        for (const host::DosPath& f : {host::DosPath{"MOUSE.COM"}, host::DosPath{"DOS", "MSCDEX.EXE"},
                                       host::DosPath{"DOS", "CTMOUSE.BAT"}, host::DosPath{"DRIVERS", "CTMOUSE.EXE"},
                                       host::DosPath{"DRIVERS", "TOOL.COM"}, host::DosPath{"GAMES", "GAME.EXE"}})
            put(f, "MZ");
        put({"AUTOEXEC.BAT"}, kAutoexec);
        put({"AUTOEXEC.DOS"}, "SET PATH=%PATH%;C:\\GAMES\r\n");
        return std::string(pattern);
    }();
    return dir.c_str();
}

// The look-up only ever puts a directory of C: in front of the program
// that the rules left on the boot drive: the rest of the line is the same.
void check_lookup(const char* rules_only, const char* looked_up) {
    if (std::strcmp(rules_only, looked_up) == 0) return;
    check(std::strncmp(rules_only, "C:", 2) == 0, "a line not on the boot drive was looked up");
    check(std::strncmp(looked_up, "C:\\", 3) == 0, "the directory found is not on C:");
    const char* tail = rules_only + (rules_only[2] == '\\' ? 3 : 2);
    std::size_t lt = std::strlen(tail), ll = std::strlen(looked_up);
    check(ll > lt && std::strcmp(looked_up + ll - lt, tail) == 0, "the look-up changed more than the directory");
    check(looked_up[ll - lt - 1] == '\\', "no backslash before the program");
}

// A 128-byte heap block so that any write or read past it is caught.
// autoexec: the AUTOEXEC file of the pass, whose PATH a batch program is looked up on.
void strip_one(const std::uint8_t* data, std::size_t size, std::int16_t mode,
               const char* autoexec = "C:\\autoexec.bat") {
    char* line = static_cast<char*>(std::malloc(LINE_SIZE));
    std::size_t n = 0;
    while (n < size && n < LINE_SIZE - 1 && data[n]) {
        line[n] = static_cast<char>(data[n]);
        ++n;
    }
    line[n] = 0;
    char* rules_only = static_cast<char*>(std::malloc(LINE_SIZE));
    std::memcpy(rules_only, line, LINE_SIZE);
    rewrite_line(rules_only, mode, "C:");
    // With DOS's loaders kept: the dropped form, or a loader in front of it.
    char* high = static_cast<char*>(std::malloc(LINE_SIZE));
    std::memcpy(high, line, LINE_SIZE);
    strip_real_filename(line, mode, "C:", autoexec);
    strip_real_filename(high, mode, "C:", autoexec, Loaders::Keep);
    check(std::memchr(high, 0, LINE_SIZE) != nullptr, "line with its loader not terminated");
    std::size_t hl = std::strlen(high), dl = std::strlen(line);
    bool same = std::strcmp(high, line) == 0;
    bool loader_in_front = hl > dl && std::strcmp(high + hl - dl, line) == 0 &&
                           (std::strncmp(high, "LH ", 3) == 0 || std::strncmp(high, "LOADHIGH ", 9) == 0);
    bool devicehigh = std::strncmp(high, "DEVICEHIGH=", 11) == 0 && std::strncmp(line, "DEVICE=", 7) == 0 &&
                      std::strcmp(high + 11, line + 7) == 0;
    check(same || loader_in_front || devicehigh, "keeping the loader changed more than the loader");
    std::free(high);
    check(std::memchr(line, 0, LINE_SIZE) != nullptr, "rewritten line not terminated");
    if (mode == STRIP_CONFIG)
        check(std::strcmp(line, rules_only) == 0, "a config line was looked up");
    else
        check_lookup(rules_only, line);
    std::free(rules_only);
    std::free(line);
}

// The second byte picks the pass; the line runs to the first line feed,
// the rest is the AUTOEXEC file that pass reads.
void lookup_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    bool second_pass = data[0] & 1;
    host::DosPath name{second_pass ? "AUTOEXEC.DOS" : "AUTOEXEC.BAT"};
    std::size_t n = 1;
    while (n < size && data[n] != '\n') ++n;
    std::string file = n < size ? std::string(reinterpret_cast<const char*>(data) + n + 1, size - n - 1) : "";
    put(name, file);
    strip_one(data + 1, n - 1, STRIP_BATCH, second_pass ? "C:\\AUTOEXEC.dos" : "C:\\autoexec.bat");
    put(name, second_pass ? std::string("SET PATH=%PATH%;C:\\GAMES\r\n") : kAutoexec);
}

void scan_file(const std::uint8_t* data, std::size_t size) {
    drive_dir();
    host::Drive* c = host::drive('C');
    check(c != nullptr, "no drive C:");
    std::string bytes(reinterpret_cast<const char*>(data), size);
    check(c->write_file(host::DosPath{"FUZZ.SYS"}, bytes) == 0, "cannot write the file");
    dos::FILE* stream = dos::fopen("C:\\FUZZ.SYS", "rt");
    check(stream != nullptr, "cannot open the file");

    // A keyword from the data itself, so that it is found now and then.
    char keyword[8] = {};
    for (std::size_t i = 0; i < 4 && i < size && data[i]; ++i) keyword[i] = static_cast<char>(data[i]);
    dos::strupr(keyword);
    const char* keywords[] = {"MOUSE", "DEVICE", "LH", "PATH", "SET", "", keyword};

    char dest[LINE_SIZE];
    for (const char* k : keywords) {
        std::int16_t got = get_standard_string(stream, k, dest);
        check(got == 0 || got == 1, "bad result");
        check(got == 1 || dest[0] == 0, "destination not emptied");
        if (got) check(dos::strlen(dest) < LINE_SIZE, "destination too long");
    }
    auto rewrite = [](const char* picked) {
        char copy[LINE_SIZE];
        dos::strlcpy(copy, picked, sizeof copy);
        strip_real_filename(copy, STRIP_CONFIG, "C:", "C:\\autoexec.bat");
        dos::strlcpy(copy, picked, sizeof copy);
        strip_real_filename(copy, STRIP_BATCH, "C:", "C:\\autoexec.bat");
    };
    const LineTest tests[] = {LineTest::None, LineTest::Basic, LineTest::Full};
    for (LineTest t : tests) {
        all_match_scan(stream, keyword, t, no_extra, rewrite);
        first_match_scan(stream, "", t, no_extra, rewrite);
        std::int16_t stop = 0;
        first_match_scan(
            stream, keyword, t, stop, [](const char* l) { return !dos::strstr(l, "POWER"); }, rewrite);
    }
    // Held in memory, the file gives the very same picks.
    auto picks = [&](const char* k, LineTest t) {
        std::string all;
        all_match_scan(stream, k, t, no_extra, [&](const char* l) {
            all += l;
            all += '|';
        });
        return all;
    };
    std::string from_disk[3][2];
    for (int i = 0; i < 3; ++i) {
        from_disk[i][0] = picks(keyword, tests[i]);
        from_disk[i][1] = picks("", tests[i]);
    }
    if (hold_scan_file(stream)) {
        for (int i = 0; i < 3; ++i) {
            check(picks(keyword, tests[i]) == from_disk[i][0], "held file picks other lines");
            check(picks("", tests[i]) == from_disk[i][1], "held file gives other pieces");
        }
        forget_scan_files();
    }
    dos::fclose(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    host::capture_console(&console_sink);
    drive_dir();
    switch (data[0] % 4) {
    case 0: strip_one(data + 1, size - 1, STRIP_CONFIG); break;
    case 1: strip_one(data + 1, size - 1, STRIP_BATCH); break;
    case 2: scan_file(data + 1, size - 1); break;
    default: lookup_one(data + 1, size - 1); break;
    }
    console_sink.clear();
    return 0;
}
