// The sound-card detectors in the order main calls them.
#pragma once

#include <array>
#include <string_view>

#include "sound/sound.h"

// Keeps a detector's name beside its address, because a function pointer alone can't say which
// detector it is. The view must refer to text that outlives the entry, as the string literals
// below do.
struct NamedDetector {
    std::string_view name;
    void (*run)(Run&);
};

// The order itself is the data, so a new entry goes where its call belongs. The size has to change
// with the list: a 25th initialiser wouldn't compile, and a missing one would leave a last entry
// with an empty name and a null function.
inline constexpr std::array<NamedDetector, 24> sound_sequence{{
    {"parse_SET_DIAMOND", parse_SET_DIAMOND},
    {"parse_SET_SB", parse_SET_SB},
    {"parse_SET_TURTLE", parse_SET_TURTLE},
    {"parse_set_CRYSTAL", parse_set_CRYSTAL},
    {"parse_SET_SB16", parse_SET_SB16},
    {"parse_SET_SB16ASP", parse_SET_SB16ASP},
    {"parse_SET_SBAWE16", parse_SET_SBAWE16},
    {"parse_SET_ADLIB16", parse_SET_ADLIB16},
    {"parse_set_HPSound", parse_set_HPSound},
    {"parse_set_GALLANT", parse_set_GALLANT},
    {"parse_SET_CARDINAL", parse_SET_CARDINAL},
    {"parse_SET_REELMAGIC", parse_SET_REELMAGIC},
    {"parse_set_ENSONIQ", parse_set_ENSONIQ},
    {"parse_SET_LOGITECH", parse_SET_LOGITECH},
    {"parse_SET_MV_PAS", parse_SET_MV_PAS},
    {"parse_SET_MV_PREM3D", parse_SET_MV_PREM3D},
    {"parse_SET_MV_PROSON", parse_SET_MV_PROSON},
    {"parse_SET_MV_OEMJAZZ", parse_SET_MV_OEMJAZZ},
    {"parse_SET_OSW32", parse_SET_OSW32},
    {"parse_SET_OSD16EZ", parse_SET_OSD16EZ},
    {"parse_SET_ARIA", parse_SET_ARIA},
    {"parse_SET_GUS", parse_SET_GUS},
    {"parse_SET_AUDIOTRIX", parse_SET_AUDIOTRIX},
    {"parse_SET_ADAPTECSOUND", parse_SET_ADAPTECSOUND},
}};
