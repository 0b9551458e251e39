#include "sound/sound.h"

#include "lines/lines.h"
#include "sound/sound_table.h"

namespace sound {
namespace {

// One keyword search, and the writing and counting of what it picks.
void run_lookup(const Lookup& l, Run& r, char* line) {
    dos::FILE* in = l.kind == CFG ? r.oldconfig : r.oldautoexec;
    dos::FILE* out = l.kind == CFG ? r.newconfig : r.newautoexec;
    if (!get_standard_string(in, l.keyword, line)) return;
    if (l.kind == CFG) strip_real_filename(line, STRIP_CONFIG, r);
    if (l.kind == BAT) strip_real_filename(line, STRIP_BATCH, r);
    write_line(out, line);
    if (l.mark == COUNTS) ++r.sound_type;
}

}  // namespace

void run(const Detector& d, Run& r) {
    char line[LINE_SIZE];
    for (std::size_t i = 0; i < d.count; ++i) {
        if (i == d.gate && r.sound_type != 0) return;
        run_lookup(d.lookups[i], r, line);
    }
}

}  // namespace sound

void parse_SET_DIAMOND(Run& r) { sound::run(sound::row("parse_SET_DIAMOND"), r); }
void parse_SET_SB(Run& r) { sound::run(sound::row("parse_SET_SB"), r); }
void parse_SET_TURTLE(Run& r) { sound::run(sound::row("parse_SET_TURTLE"), r); }
void parse_set_CRYSTAL(Run& r) { sound::run(sound::row("parse_set_CRYSTAL"), r); }
void parse_SET_SB16(Run& r) { sound::run(sound::row("parse_SET_SB16"), r); }
void parse_SET_SB16ASP(Run& r) { sound::run(sound::row("parse_SET_SB16ASP"), r); }
void parse_SET_SBAWE16(Run& r) { sound::run(sound::row("parse_SET_SBAWE16"), r); }
void parse_SET_ADLIB16(Run& r) { sound::run(sound::row("parse_SET_ADLIB16"), r); }
void parse_set_HPSound(Run& r) { sound::run(sound::row("parse_set_HPSound"), r); }
void parse_set_GALLANT(Run& r) { sound::run(sound::row("parse_set_GALLANT"), r); }
void parse_SET_CARDINAL(Run& r) { sound::run(sound::row("parse_SET_CARDINAL"), r); }
void parse_SET_REELMAGIC(Run& r) { sound::run(sound::row("parse_SET_REELMAGIC"), r); }
void parse_set_ENSONIQ(Run& r) { sound::run(sound::row("parse_set_ENSONIQ"), r); }
void parse_SET_LOGITECH(Run& r) { sound::run(sound::row("parse_SET_LOGITECH"), r); }
void parse_SET_MV_PAS(Run& r) { sound::run(sound::row("parse_SET_MV_PAS"), r); }
void parse_SET_MV_PREM3D(Run& r) { sound::run(sound::row("parse_SET_MV_PREM3D"), r); }
void parse_SET_MV_PROSON(Run& r) { sound::run(sound::row("parse_SET_MV_PROSON"), r); }
void parse_SET_MV_OEMJAZZ(Run& r) { sound::run(sound::row("parse_SET_MV_OEMJAZZ"), r); }
void parse_SET_OSW32(Run& r) { sound::run(sound::row("parse_SET_OSW32"), r); }
void parse_SET_OSD16EZ(Run& r) { sound::run(sound::row("parse_SET_OSD16EZ"), r); }
void parse_SET_ARIA(Run& r) { sound::run(sound::row("parse_SET_ARIA"), r); }
void parse_SET_GUS(Run& r) { sound::run(sound::row("parse_SET_GUS"), r); }
void parse_SET_AUDIOTRIX(Run& r) { sound::run(sound::row("parse_SET_AUDIOTRIX"), r); }
void parse_SET_ADAPTECSOUND(Run& r) { sound::run(sound::row("parse_SET_ADAPTECSOUND"), r); }
