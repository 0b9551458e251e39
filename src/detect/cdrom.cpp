// The CD-ROM detector: the extensions' AUTOEXEC line, then the CONFIG lines
// of the directory that holds the driver serving the extensions' device.
#include "detect/detect.h"
#include "lines/lines.h"

namespace {

constexpr int KEYWORD_SIZE = 20;
constexpr int DEVICE_SIZE = 20;  // 19 characters and the zero

// After a bounded build into a LINE_SIZE buffer: a result that did not fit
// was cut to 127 characters; its last one becomes a line feed so that the
// next line written still starts on a line of its own.
void end_cut_line(char* buf, std::size_t wanted) {
    if (wanted >= static_cast<std::size_t>(LINE_SIZE)) buf[LINE_SIZE - 2] = '\n';
}

// The buffer count is forced to 4: two characters replaced after "/M:", a
// line feed appended; without the switch, " /M:4\n" takes the line feed's place.
// kept on purpose: a longer count keeps its third digit ("/M:123" -> "/M:4 3").
void force_buffer_count(char* ext) {
    char work[LINE_SIZE];
    std::size_t wanted;
    if (char* m = dos::strstr(ext, "/M:")) {
        std::size_t len = dos::strlen(ext);
        std::size_t at = static_cast<std::size_t>(m - ext) + 3;  // the value's first character
        // Text before the value, "4 " over the value's first two characters,
        // whatever stood after them, and a line feed.
        std::size_t tail = at + 2 < len ? len - (at + 2) : 0;
        dos::strlcpy(work, ext, at + 1);
        dos::strlcat(work, "4 ", sizeof work);
        if (tail) dos::strlcat(work, ext + at + 2, sizeof work);
        dos::strlcat(work, "\n", sizeof work);
        wanted = at + 2 + tail + 1;
    } else {
        dos::strlcpy(work, ext, sizeof work);
        std::size_t len = dos::strlen(work);
        if (len && work[len - 1] == '\n') work[len - 1] = 0;
        wanted = dos::strlcat(work, " /M:4\n", sizeof work);
    }
    end_cut_line(work, wanted);
    dos::strlcpy(ext, work, LINE_SIZE);
}

// True when the name that the whole extension line splits and joins into
// can be opened. kept on purpose: the line holds the "/M:" switch by now,
// whose slash counts as a directory separator, so this name normally names
// no file.
bool extension_line_names_a_file(const char* ext) {
    char drive[dos::MAXDRIVE], dir[dos::MAXDIR], name[dos::MAXFILE], extn[dos::MAXEXT];
    char path[LINE_SIZE];
    dos::fnsplit(ext, drive, dir, name, extn);
    dos::fnmerge(path, drive, dir, name, extn);
    dos::FILE* f = dos::fopen(path, "rb");
    if (!f) return false;
    dos::fclose(f);
    return true;
}

// The length of DOS's loader kept in front of the program ("LH " or
// "LOADHIGH "), 0 without one.
std::size_t kept_loader(const char* ext) {
    if (dos::strncmp(ext, "LH ", 3) == 0) return 3;
    if (dos::strncmp(ext, "LOADHIGH ", 9) == 0) return 9;
    return 0;
}

// Second pass: the Windows 95 copy of the extensions replaces the program
// (behind a loader kept in front of it).
void use_windows_copy(char* ext) {
    std::size_t loader = kept_loader(ext);
    if (extension_line_names_a_file(ext + loader)) return;
    dos::FILE* f = dos::fopen("C:\\windows\\command\\mscdex.exe", "rb");
    if (!f) return;
    dos::fclose(f);
    const char* blank = dos::strchr(ext + loader, ' ');
    if (!blank) return;  // only a line cut short can lack it
    char work[LINE_SIZE];
    dos::strlcpy(work, ext, loader + 1);
    dos::strlcat(work, "C:\\WINDOWS\\COMMAND\\MSCDEX.EXE", sizeof work);
    end_cut_line(work, dos::strlcat(work, blank, sizeof work));
    dos::strlcpy(ext, work, LINE_SIZE);
}

// The device name after the first "/D:", up to a blank, line feed or the end;
// a longer name than the buffer holds is cut. Empty when there is none.
// FreeDOS's extensions write /D:[?|*]NAME[,LETTER...]: only NAME is the device.
void device_name(const char* ext, char* dev, bool freedos_form) {
    dev[0] = 0;
    const char* d = dos::strstr(ext, "/D:");
    if (!d) return;
    d += 3;
    if (freedos_form)
        while (*d == '?' || *d == '*') ++d;
    int n = 0;
    while (d[n] && d[n] != ' ' && d[n] != '\n' && !(freedos_form && d[n] == ',') && n < DEVICE_SIZE - 1) {
        dev[n] = d[n];
        ++n;
    }
    dev[n] = 0;
}

// The directory (no drive) of the driver on the picked CONFIG line, rewritten
// in place; empty when the rewriting lost the device name or there is none.
void driver_directory(char* line, const char* dev, char* dirout, const Run& run) {
    strip_real_filename(line, STRIP_CONFIG, run);
    dos::strupr(line);
    char* name = dos::strstr(line, dev);
    if (!name) return;
    // Back from 6 characters before the name to a "=" or the first character.
    char* q = name - line >= 6 ? name - 6 : line;
    while (q > line && *q != '=') --q;
    char text[LINE_SIZE];
    dos::strlcpy(text, q + 1, sizeof text);
    if (char* blank = dos::strchr(text, ' ')) *blank = 0;
    char dir[dos::MAXDIR];
    dos::fnsplit(text, nullptr, dir, nullptr, nullptr);
    char merged[LINE_SIZE];
    dos::fnmerge(merged, nullptr, dir, nullptr, nullptr);
    dos::strlcpy(dirout, merged, LINE_SIZE);
}

// A pass without extensions: its first CD-ROM driver line (a DEVICE or
// DEVICEHIGH line with a /D: name), for the finished screen to name.
void note_cd_driver_line(Run& run) {
    if (run.cd_driver_line[0]) return;
    dos::rewind(run.oldconfig);
    first_match_scan(
        run.oldconfig, "/D:", LineTest::Basic,
        [](const char* line) {
            while (*line == ' ' || *line == '\t') ++line;
            return dos::strncmp(line, "DEVICE", 6) == 0;
        },
        [&run](const char* line) { dos::strlcpy(run.cd_driver_line, line, sizeof run.cd_driver_line); });
    dos::rewind(run.oldconfig);
}

}  // namespace

void parse_cd_driver(Run& run) {
    char keyword[KEYWORD_SIZE];
    char ext[LINE_SIZE];
    ext[0] = 0;

    dos::strlcpy(keyword, "MSCDEX", sizeof keyword);
    dos::rewind(run.oldconfig);
    dos::rewind(run.oldautoexec);
    run.foundmsc = 0;
    auto take = [&](char* line) {
        run.foundmsc = 1;
        strip_real_filename(line, STRIP_BATCH, run);
        dos::strlcpy(ext, line, sizeof ext);
    };
    first_match_scan(run.oldautoexec, keyword, LineTest::Basic, run.foundmsc, no_extra, take);
    // Then the other extensions, in this order, where no MSCDEX line stands.
    static const char* const others[] = {"CORELCDX", "SHSUCDX"};
    for (const char* other : others) {
        if (run.foundmsc) break;
        dos::strlcpy(keyword, other, sizeof keyword);
        dos::rewind(run.oldautoexec);
        first_match_scan(run.oldautoexec, keyword, LineTest::Basic, run.foundmsc, no_extra, take);
    }
    if (!run.foundmsc) {
        note_cd_driver_line(run);
        return;
    }
    run.cd_extensions_seen = true;
    bool freedos = dos::strcmp(keyword, "SHSUCDX") == 0;

    force_buffer_count(ext);
    // Windows 95's copy stands in for MSCDEX only: FreeDOS's switches differ.
    if (run.scancount > 0 && !freedos) use_windows_copy(ext);
    write_line(run.newautoexec, ext);

    char dev[DEVICE_SIZE];
    dos::strupr(ext);
    device_name(ext, dev, freedos);
    if (!dev[0]) return;

    char dir[LINE_SIZE];
    dir[0] = 0;
    dos::rewind(run.oldconfig);
    first_match_scan(run.oldconfig, dev, LineTest::Basic, no_extra, [&](char* line) {
        char as_read[LINE_SIZE];
        dos::strlcpy(as_read, line, sizeof as_read);
        driver_directory(line, dev, dir, run);
        // A driver named without a path gets the root only from the
        // rewriting: its own line is the one to write, not every line that
        // holds a backslash (the copy below would never pick it).
        if (dir[0] && !dos::strstr(as_read, dir)) {
            write_line(run.newconfig, line);
            dir[0] = 0;
        }
    });

    dos::rewind(run.oldconfig);
    if (!dir[0]) return;
    all_match_scan(
        run.oldconfig, dir, LineTest::Basic, [](const char* line) { return !dos::strstr(line, "POWER"); },
        [&run](char* line) {
            strip_real_filename(line, STRIP_CONFIG, run);
            write_line(run.newconfig, line);
        });
}
