#include "sound/sound.h"

#include "lines/lines.h"
#include "run/state.h"
#include "sound/sound_table.h"

std::int16_t sound_type = 0;

namespace sound {
namespace {

// One keyword search, and the writing and counting of what it picks.
void run_lookup(const Lookup& l, char* line) {
    dos::FILE* in = l.kind == CFG ? oldconfig : oldautoexec;
    dos::FILE* out = l.kind == CFG ? newconfig : newautoexec;
    if (!get_standard_string(in, l.keyword, line)) return;
    if (l.kind == CFG) strip_real_filename(line, STRIP_CONFIG);
    if (l.kind == BAT) strip_real_filename(line, STRIP_BATCH);
    write_line(out, line);
    if (l.mark == COUNTS) ++sound_type;
}

}  // namespace

void run(const Detector& d) {
    char line[LINE_SIZE];
    for (std::size_t i = 0; i < d.count; ++i) {
        if (i == d.gate && sound_type != 0) return;
        run_lookup(d.lookups[i], line);
    }
}

}  // namespace sound

void parse_SET_DIAMOND() { sound::run(sound::row("parse_SET_DIAMOND")); }
void parse_SET_SB() { sound::run(sound::row("parse_SET_SB")); }
void parse_SET_TURTLE() { sound::run(sound::row("parse_SET_TURTLE")); }
void parse_set_CRYSTAL() { sound::run(sound::row("parse_set_CRYSTAL")); }
void parse_SET_SB16() { sound::run(sound::row("parse_SET_SB16")); }
void parse_SET_SB16ASP() { sound::run(sound::row("parse_SET_SB16ASP")); }
void parse_SET_SBAWE16() { sound::run(sound::row("parse_SET_SBAWE16")); }
void parse_SET_ADLIB16() { sound::run(sound::row("parse_SET_ADLIB16")); }
void parse_set_HPSound() { sound::run(sound::row("parse_set_HPSound")); }
void parse_set_GALLANT() { sound::run(sound::row("parse_set_GALLANT")); }
void parse_SET_CARDINAL() { sound::run(sound::row("parse_SET_CARDINAL")); }
void parse_SET_REELMAGIC() { sound::run(sound::row("parse_SET_REELMAGIC")); }
void parse_set_ENSONIQ() { sound::run(sound::row("parse_set_ENSONIQ")); }
void parse_SET_LOGITECH() { sound::run(sound::row("parse_SET_LOGITECH")); }
void parse_SET_MV_PAS() { sound::run(sound::row("parse_SET_MV_PAS")); }
void parse_SET_MV_PREM3D() { sound::run(sound::row("parse_SET_MV_PREM3D")); }
void parse_SET_MV_PROSON() { sound::run(sound::row("parse_SET_MV_PROSON")); }
void parse_SET_MV_OEMJAZZ() { sound::run(sound::row("parse_SET_MV_OEMJAZZ")); }
void parse_SET_OSW32() { sound::run(sound::row("parse_SET_OSW32")); }
void parse_SET_OSD16EZ() { sound::run(sound::row("parse_SET_OSD16EZ")); }
void parse_SET_ARIA() { sound::run(sound::row("parse_SET_ARIA")); }
void parse_SET_GUS() { sound::run(sound::row("parse_SET_GUS")); }
void parse_SET_AUDIOTRIX() { sound::run(sound::row("parse_SET_AUDIOTRIX")); }
void parse_SET_ADAPTECSOUND() { sound::run(sound::row("parse_SET_ADAPTECSOUND")); }
