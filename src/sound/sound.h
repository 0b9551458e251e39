// Sound-card detectors, one per card family.
#pragma once

#include <cstdint>

// Lines written by the counting lookups; never reset during a run.
extern std::int16_t sound_type;

void parse_SET_DIAMOND();
void parse_SET_SB();
void parse_SET_TURTLE();
void parse_set_CRYSTAL();
void parse_SET_SB16();
void parse_SET_SB16ASP();
void parse_SET_SBAWE16();
void parse_SET_ADLIB16();
void parse_set_HPSound();
void parse_set_GALLANT();
void parse_SET_CARDINAL();
void parse_SET_REELMAGIC();
void parse_set_ENSONIQ();
void parse_SET_LOGITECH();
void parse_SET_MV_PAS();
void parse_SET_MV_PREM3D();
void parse_SET_MV_PROSON();
void parse_SET_MV_OEMJAZZ();
void parse_SET_OSW32();
void parse_SET_OSD16EZ();
void parse_SET_ARIA();
void parse_SET_GUS();
void parse_SET_AUDIOTRIX();
void parse_SET_ADAPTECSOUND();
