// Feeds arbitrary lines to the rewriting and arbitrary files to the scans.
// The first byte picks the target; the rest is the line or the file.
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

// A 128-byte heap block so that any write or read past it is caught.
void strip_one(const std::uint8_t* data, std::size_t size, std::int16_t mode) {
    char* line = static_cast<char*>(std::malloc(LINE_SIZE));
    std::size_t n = 0;
    while (n < size && n < LINE_SIZE - 1 && data[n]) {
        line[n] = static_cast<char>(data[n]);
        ++n;
    }
    line[n] = 0;
    strip_real_filename(line, mode);
    check(std::memchr(line, 0, LINE_SIZE) != nullptr, "rewritten line not terminated");
    std::free(line);
}

const char* drive_dir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/qb-fuzz-XXXXXX";
        check(::mkdtemp(pattern) != nullptr, "no temporary folder");
        host::set_drive('C', host::make_folder_drive(pattern));
        return std::string(pattern);
    }();
    return dir.c_str();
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
        strip_real_filename(copy, STRIP_CONFIG);
        dos::strlcpy(copy, picked, sizeof copy);
        strip_real_filename(copy, STRIP_BATCH);
    };
    const LineTest tests[] = {LineTest::None, LineTest::Basic, LineTest::Full};
    for (LineTest t : tests) {
        all_match_scan(stream, keyword, t, no_extra, rewrite);
        first_match_scan(stream, "", t, no_extra, rewrite);
        std::int16_t stop = 0;
        first_match_scan(stream, keyword, t, stop, [](const char* l) { return !dos::strstr(l, "POWER"); }, rewrite);
    }
    dos::fclose(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    host::capture_console(&console_sink);
    switch (data[0] % 3) {
    case 0:
        strip_one(data + 1, size - 1, STRIP_CONFIG);
        break;
    case 1:
        strip_one(data + 1, size - 1, STRIP_BATCH);
        break;
    default:
        scan_file(data + 1, size - 1);
        break;
    }
    console_sink.clear();
    return 0;
}
