// Sound-card detectors, one per card family.
#pragma once

#include "detect/run.h"

void parse_SET_DIAMOND(Run& r);
void parse_SET_SB(Run& r);
void parse_SET_TURTLE(Run& r);
void parse_set_CRYSTAL(Run& r);
void parse_SET_SB16(Run& r);
void parse_SET_SB16ASP(Run& r);
void parse_SET_SBAWE16(Run& r);
void parse_SET_ADLIB16(Run& r);
void parse_set_HPSound(Run& r);
void parse_set_GALLANT(Run& r);
void parse_SET_CARDINAL(Run& r);
void parse_SET_REELMAGIC(Run& r);
void parse_set_ENSONIQ(Run& r);
void parse_SET_LOGITECH(Run& r);
void parse_SET_MV_PAS(Run& r);
void parse_SET_MV_PREM3D(Run& r);
void parse_SET_MV_PROSON(Run& r);
void parse_SET_MV_OEMJAZZ(Run& r);
void parse_SET_OSW32(Run& r);
void parse_SET_OSD16EZ(Run& r);
void parse_SET_ARIA(Run& r);
void parse_SET_GUS(Run& r);
void parse_SET_AUDIOTRIX(Run& r);
void parse_SET_ADAPTECSOUND(Run& r);
