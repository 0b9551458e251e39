// Plug-and-play, disk compression, SCSI and video utility lines. None of
// these sets a flag of the run; each rereads its file for every keyword.
#include "detect/detect.h"
#include "lines/lines.h"

namespace {

void write_config_mode(Run& run, char* line) {
    strip_real_filename(line, STRIP_CONFIG, run);
    write_line(run.newconfig, line);
}

void write_batch_mode(Run& run, char* line) {
    strip_real_filename(line, STRIP_BATCH, run);
    write_line(run.newautoexec, line);
}

}  // namespace

void parse_plugnplay(Run& run) {
    if (run.scancount != 0) return;
    char line[LINE_SIZE];
    if (get_standard_string(run.oldconfig, "DWCFGMG.SYS", line)) {
        write_config_mode(run, line);
        return;
    }
    // Drive-relative: CONFIG.DOS in the current directory of drive C:.
    dos::FILE* dosconfig = dos::fopen("C:config.dos", "rt");
    if (!dosconfig) return;
    if (get_standard_string(dosconfig, "DWCFGMG.SYS", line)) write_config_mode(run, line);
    dos::fclose(dosconfig);
}

void parse_doublespace(Run& run) {
    auto config_mode = [&run](char* line) { write_config_mode(run, line); };
    dos::rewind(run.oldconfig);
    dos::rewind(run.oldautoexec);
    first_match_scan(run.oldconfig, "DBLSPACE", LineTest::Basic, no_extra, config_mode);
    first_match_scan(run.oldautoexec, "DBLSPACE", LineTest::Basic, no_extra,
                     [&run](char* line) { write_batch_mode(run, line); });
}

void SCSI_EXTRAS(Run& run) {
    // kept on purpose: every line gets both tries on the same buffer: a line
    // holding both keywords is written once, then rewritten again and written
    // a second time.
    // The empty keyword hands every line to the action.
    all_match_scan(run.oldconfig, "", LineTest::None, no_extra, [&run](char* line) {
        if (dos::strstr(line, "ASPI") && basic_line_test(line)) write_config_mode(run, line);
        dos::strupr(line);
        if (dos::strstr(line, "MA120") && basic_line_test(line)) write_config_mode(run, line);
    });
}

void search_for_stacker(Run& run) {
    auto config_mode = [&run](char* line) { write_config_mode(run, line); };
    first_match_scan(run.oldconfig, "DPMS", LineTest::Basic, no_extra, config_mode);
    first_match_scan(run.oldconfig, "STACHIGH", LineTest::Basic, no_extra, config_mode);
    dos::rewind(run.oldconfig);
}

void parse_vesavideo(Run& run) {
    // kept on purpose: keyword order, not file order; a line holding two
    // keywords is written twice.
    static const char* const keywords[] = {"S64DMODE", "S64MODE", "DMS MONITOR", "SETCRT", "AUTOSYNC"};
    char line[LINE_SIZE];
    for (const char* keyword : keywords)
        if (get_standard_string(run.oldautoexec, keyword, line)) write_line(run.newautoexec, line);
}
