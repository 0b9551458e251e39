// The sound-card detectors as data: one row per card family, in the order
// main calls them, each with the position of its gate and its lookups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "detect/run.h"

namespace sound {

// Where a lookup searches and how a picked line is written:
// CFG: oldconfig, rewritten in config mode, to newconfig;
// BAT: oldautoexec, rewritten in batch mode, to newautoexec;
// RAW: oldautoexec, written as picked, to newautoexec.
enum Kind : std::uint8_t { CFG, BAT, RAW };

// Counting mark: a picked line adds one to sound_type.
enum Mark : bool { PLAIN = false, COUNTS = true };

struct Lookup {
    Kind kind;
    const char* keyword;  // upper case; a plain substring, punctuation and all
    Mark mark;
};

constexpr std::size_t MAX_LOOKUPS = 9;

// Gate: the detector stops when sound_type is non-zero before the lookup of
// this index (0: at entry). NO_GATE: it always runs every lookup.
constexpr std::size_t NO_GATE = MAX_LOOKUPS;
constexpr std::size_t AT_ENTRY = 0;
constexpr std::size_t AFTER_FIRST = 1;

struct Detector {
    std::string_view name;
    std::size_t gate;
    std::array<Lookup, MAX_LOOKUPS> lookups;
    std::size_t count;
};

constexpr Detector detector(std::string_view name, std::size_t gate, std::initializer_list<Lookup> lookups) {
    Detector d{name, gate, {}, 0};
    for (const Lookup& l : lookups) d.lookups[d.count++] = l;  // too many: not a constant
    return d;
}

// clang-format off
inline constexpr std::array<Detector, 24> detectors{{
    detector("parse_SET_DIAMOND", AT_ENTRY, {
        {BAT, "SET SOUND16", COUNTS}, {CFG, "MZTINIT.SYS", COUNTS}, {BAT, "MZTVOL", COUNTS}}),
    detector("parse_SET_SB", NO_GATE, {
        {BAT, "SET BLASTER", PLAIN}, {BAT, "SET SOUND=", PLAIN}, {BAT, "SET MIDI", PLAIN},
        {BAT, "SBP-SET", PLAIN}, {BAT, "SBPSET", PLAIN}, {CFG, "CTSBPRO.SYS", PLAIN},
        {RAW, "SND16CFG.BAT", PLAIN}}),
    detector("parse_SET_TURTLE", NO_GATE, {
        {CFG, "MCMODE", COUNTS}, {CFG, "TZMODE", COUNTS}, {BAT, "MCSBMIX", COUNTS}, {BAT, "MCHKMIX", COUNTS}}),
    detector("parse_set_CRYSTAL", NO_GATE, {
        {CFG, "CDSETUP.SYS", PLAIN}, {CFG, "CDMKE43.SYS", PLAIN}, {RAW, "SET CRYSTAL", PLAIN},
        {BAT, "M16INIT", PLAIN}, {RAW, "SETBLAST", PLAIN}, {RAW, "SET SC400", PLAIN},
        {RAW, "SET SC500", PLAIN}, {RAW, "SET SC6600", PLAIN}, {RAW, "SNDINIT", PLAIN}}),
    detector("parse_SET_SB16", AT_ENTRY, {
        {CFG, "VIBRA16.SYS", PLAIN}, {BAT, "SB16SET", COUNTS}, {BAT, "MIXERSET", PLAIN},
        {BAT, "AWEUTIL", PLAIN}, {BAT, "DIAGNOSE", PLAIN}, {BAT, "SBCONFIG", PLAIN},
        {CFG, "CSP.SYS", COUNTS}, {CFG, "CTSB16.SYS", COUNTS}, {CFG, "CTMMSYS.SYS", COUNTS}}),
    detector("parse_SET_SB16ASP", AT_ENTRY, {
        {CFG, "ASP.SYS", COUNTS}}),
    detector("parse_SET_SBAWE16", AT_ENTRY, {
        {CFG, "CSP.SYS", COUNTS}, {CFG, "CTSB16.SYS", COUNTS}, {CFG, "CTMMSYS.SYS", COUNTS},
        {BAT, "SET MIDI", PLAIN}, {BAT, "AWEUTIL", PLAIN}, {BAT, "SB16SET", PLAIN}}),
    detector("parse_SET_ADLIB16", AT_ENTRY, {
        {BAT, "SET MSC16", COUNTS}, {BAT, "M16INIT", COUNTS}}),
    detector("parse_set_HPSound", NO_GATE, {
        {CFG, "CS4232C.EXE", COUNTS}}),
    detector("parse_set_GALLANT", NO_GATE, {
        {CFG, "SOUND.SYS", COUNTS}}),
    detector("parse_SET_CARDINAL", AT_ENTRY, {
        {CFG, "DSP16.SYS", COUNTS}, {BAT, "DSP16VOL", COUNTS}}),
    detector("parse_SET_REELMAGIC", NO_GATE, {
        {CFG, "RMDEV.SYS", COUNTS}}),
    detector("parse_set_ENSONIQ", NO_GATE, {
        {CFG, "SSCD.SYS", PLAIN}, {CFG, "MTMCDAS.SYS", PLAIN}, {RAW, "SET SNDSCAPE", PLAIN}, {BAT, "SSINIT", PLAIN}}),
    detector("parse_SET_LOGITECH", AT_ENTRY, {
        {CFG, "SMWSET.", COUNTS}, {BAT, "LSOUND", COUNTS}, {BAT, "SMWVOL", COUNTS}}),
    detector("parse_SET_MV_PAS", AT_ENTRY, {
        {CFG, "MVSOUND.SYS", COUNTS}}),
    detector("parse_SET_MV_PREM3D", AT_ENTRY, {
        {CFG, "PA3D.SYS", COUNTS}, {BAT, "VBEAI", COUNTS}}),
    detector("parse_SET_MV_PROSON", AT_ENTRY, {
        {CFG, "PROS.SYS", COUNTS}}),
    detector("parse_SET_MV_OEMJAZZ", AT_ENTRY, {
        {CFG, "JAZZ.SYS", COUNTS}}),
    detector("parse_SET_OSW32", AFTER_FIRST, {
        {CFG, "SWCD.SYS", PLAIN}, {BAT, "SW32", COUNTS}, {BAT, "GW32", COUNTS}, {BAT, "SWVOLUME", COUNTS}}),
    detector("parse_SET_OSD16EZ", AT_ENTRY, {
        {BAT, "SD16", COUNTS}}),
    detector("parse_SET_ARIA", AT_ENTRY, {
        {CFG, "SOUNDCFG", COUNTS}, {BAT, "SET ARIA=", COUNTS}}),
    detector("parse_SET_GUS", AT_ENTRY, {
        {BAT, "SET ULTRASND=", COUNTS}, {BAT, "SET ULTRA16", COUNTS}, {BAT, "SET ULTRADIR", COUNTS},
        {BAT, "SET GUSMOD", COUNTS}, {BAT, "ULTRINIT", COUNTS}}),
    detector("parse_SET_AUDIOTRIX", AT_ENTRY, {
        {BAT, "MEDIATRIX", COUNTS}, {BAT, "SETUPPRO", COUNTS}}),
    detector("parse_SET_ADAPTECSOUND", AT_ENTRY, {
        {BAT, "SET1570", COUNTS}}),
}};
// clang-format on

// A gate stands before one of the detector's lookups, or there is none.
constexpr bool gates_in_range() {
    for (const Detector& d : detectors)
        if (d.count == 0 || (d.gate != NO_GATE && d.gate >= d.count)) return false;
    return true;
}
static_assert(gates_in_range());

// Never defined: reaching it in the consteval lookup below stops the build.
const Detector& no_detector_of_that_name();

// The row of a named detector; a name without a row does not compile.
consteval const Detector& row(std::string_view name) {
    for (const Detector& d : detectors)
        if (d.name == name) return d;
    return no_detector_of_that_name();
}

// Runs a detector's lookups in order, testing its gate once per call.
void run(const Detector& d, Run& r);

}  // namespace sound
