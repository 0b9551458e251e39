/*
 * Works through a card's lookups in order, copying each line found from the old file to the
 * matching new one, rewritten unless the kind is RAW.
 */
#include "sound/sound.h"

#include "lines/lines.h"

namespace sound {
namespace {

// One keyword search, and the writing and counting of what it picks.
void run_lookup(const Lookup& l, Run& run, char* line) {
    dos::FILE* in = l.kind == CFG ? run.oldconfig : run.oldautoexec;
    dos::FILE* out = l.kind == CFG ? run.newconfig : run.newautoexec;
    if (!get_standard_string(in, l.keyword, line)) return;
    if (l.kind == CFG) strip_real_filename(line, STRIP_CONFIG, run);
    if (l.kind == BAT) strip_real_filename(line, STRIP_BATCH, run);
    write_line(out, line);
    if (l.mark == COUNTS) ++run.sound_type;
}

}  // namespace

void run_card(const Card& c, Run& run) {
    char line[LINE_SIZE];
    for (std::size_t i = 0; i < c.count; ++i) {
        // Tested at this one index only: with gate 0, a hit counted by lookup 0 does not stop
        // lookup 1.
        if (i == c.gate && run.sound_type != 0) return;
        run_lookup(c.lookups[i], run, line);
    }
}

}  // namespace sound
