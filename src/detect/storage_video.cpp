// Plug-and-play, disk compression, SCSI and video utility lines. None of
// these sets a global flag; each rereads its file for every keyword.
#include "detect/detect.h"
#include "lines/lines.h"
#include "run/state.h"

namespace {

void write_config_mode(char* line) {
    strip_real_filename(line, STRIP_CONFIG);
    write_line(newconfig, line);
}

void write_batch_mode(char* line) {
    strip_real_filename(line, STRIP_BATCH);
    write_line(newautoexec, line);
}

}  // namespace

void parse_plugnplay() {
    if (scancount != 0) return;
    char line[LINE_SIZE];
    if (get_standard_string(oldconfig, "DWCFGMG.SYS", line)) {
        write_config_mode(line);
        return;
    }
    // Drive-relative: CONFIG.DOS in the current directory of drive C:.
    dos::FILE* dosconfig = dos::fopen("C:config.dos", "rt");
    if (!dosconfig) return;
    if (get_standard_string(dosconfig, "DWCFGMG.SYS", line)) write_config_mode(line);
    dos::fclose(dosconfig);
}

void parse_doublespace() {
    dos::rewind(oldconfig);
    dos::rewind(oldautoexec);
    first_match_scan(oldconfig, "DBLSPACE", LineTest::Basic, no_extra, write_config_mode);
    first_match_scan(oldautoexec, "DBLSPACE", LineTest::Basic, no_extra, write_batch_mode);
}

void SCSI_EXTRAS() {
    // Every line gets both tries on the same buffer: a line holding both
    // keywords is written once, then rewritten again and written a second time.
    // The empty keyword hands every line to the action.
    all_match_scan(oldconfig, "", LineTest::None, no_extra, [](char* line) {
        if (dos::strstr(line, "ASPI") && basic_line_test(line)) write_config_mode(line);
        dos::strupr(line);
        if (dos::strstr(line, "MA120") && basic_line_test(line)) write_config_mode(line);
    });
}

void search_for_stacker() {
    first_match_scan(oldconfig, "DPMS", LineTest::Basic, no_extra, write_config_mode);
    first_match_scan(oldconfig, "STACHIGH", LineTest::Basic, no_extra, write_config_mode);
    dos::rewind(oldconfig);
}

void parse_vesavideo() {
    static const char* const keywords[] = {"S64DMODE", "S64MODE", "DMS MONITOR", "SETCRT", "AUTOSYNC"};
    char line[LINE_SIZE];
    for (const char* keyword : keywords)
        if (get_standard_string(oldautoexec, keyword, line)) write_line(newautoexec, line);
}
