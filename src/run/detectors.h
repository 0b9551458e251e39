// The detectors of a pass, each named once, in the order the main flow
// runs them; this order fixes the order of the lines in the working files.
// A device detector is a function; a sound-card detector is its row of
// lookups, standing here in its place.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

#include "detect/detect.h"
#include "detect/run.h"
#include "sound/sound.h"

struct Detector {
    void (*detect)(Run&);  // a device detector, or null for a sound card
    sound::Card card;
};

constexpr Detector device(void (*detect)(Run&)) { return {detect, {}}; }
constexpr Detector sound_card(std::string_view name, std::uint8_t gate, std::initializer_list<sound::Lookup> lookups) {
    return {nullptr, sound::card(name, gate, lookups)};
}

inline void run_detector(const Detector& d, Run& run) {
    if (d.detect)
        d.detect(run);
    else
        sound::run_card(d.card, run);
}

// The rows' short words (BAT, COUNTS, AT_ENTRY...) reach no further than the table.
namespace detector_rows {
using sound::AFTER_FIRST, sound::AT_ENTRY, sound::NO_GATE;
using sound::BAT, sound::CFG, sound::RAW, sound::COUNTS, sound::PLAIN;

// clang-format off
inline constexpr std::array<Detector, 33> detectors{{
    device(parse_plugnplay),
    device(parse_doublespace),
    sound_card("parse_SET_DIAMOND", AT_ENTRY, {
        {BAT, "SET SOUND16", COUNTS}, {CFG, "MZTINIT.SYS", COUNTS}, {BAT, "MZTVOL", COUNTS}}),
    sound_card("parse_SET_SB", NO_GATE, {
        {BAT, "SET BLASTER", PLAIN}, {BAT, "SET SOUND=", PLAIN}, {BAT, "SET MIDI", PLAIN},
        {BAT, "SBP-SET", PLAIN}, {BAT, "SBPSET", PLAIN}, {CFG, "CTSBPRO.SYS", PLAIN},
        {RAW, "SND16CFG.BAT", PLAIN}}),
    sound_card("parse_SET_TURTLE", NO_GATE, {
        {CFG, "MCMODE", COUNTS}, {CFG, "TZMODE", COUNTS}, {BAT, "MCSBMIX", COUNTS}, {BAT, "MCHKMIX", COUNTS}}),
    sound_card("parse_set_CRYSTAL", NO_GATE, {
        {CFG, "CDSETUP.SYS", PLAIN}, {CFG, "CDMKE43.SYS", PLAIN}, {RAW, "SET CRYSTAL", PLAIN},
        {BAT, "M16INIT", PLAIN}, {RAW, "SETBLAST", PLAIN}, {RAW, "SET SC400", PLAIN},
        {RAW, "SET SC500", PLAIN}, {RAW, "SET SC6600", PLAIN}, {RAW, "SNDINIT", PLAIN}}),
    device(parse_cd_driver),
    device(SCSI_EXTRAS),
    device(parse_path),
    device(parse_path2),
    sound_card("parse_SET_SB16", AT_ENTRY, {
        {CFG, "VIBRA16.SYS", PLAIN}, {BAT, "SB16SET", COUNTS}, {BAT, "MIXERSET", PLAIN},
        {BAT, "AWEUTIL", PLAIN}, {BAT, "DIAGNOSE", PLAIN}, {BAT, "SBCONFIG", PLAIN},
        {CFG, "CSP.SYS", COUNTS}, {CFG, "CTSB16.SYS", COUNTS}, {CFG, "CTMMSYS.SYS", COUNTS}}),
    sound_card("parse_SET_SB16ASP", AT_ENTRY, {
        {CFG, "ASP.SYS", COUNTS}}),
    sound_card("parse_SET_SBAWE16", AT_ENTRY, {
        {CFG, "CSP.SYS", COUNTS}, {CFG, "CTSB16.SYS", COUNTS}, {CFG, "CTMMSYS.SYS", COUNTS},
        {BAT, "SET MIDI", PLAIN}, {BAT, "AWEUTIL", PLAIN}, {BAT, "SB16SET", PLAIN}}),
    sound_card("parse_SET_ADLIB16", AT_ENTRY, {
        {BAT, "SET MSC16", COUNTS}, {BAT, "M16INIT", COUNTS}}),
    sound_card("parse_set_HPSound", NO_GATE, {
        {CFG, "CS4232C.EXE", COUNTS}}),
    sound_card("parse_set_GALLANT", NO_GATE, {
        {CFG, "SOUND.SYS", COUNTS}}),
    sound_card("parse_SET_CARDINAL", AT_ENTRY, {
        {CFG, "DSP16.SYS", COUNTS}, {BAT, "DSP16VOL", COUNTS}}),
    sound_card("parse_SET_REELMAGIC", NO_GATE, {
        {CFG, "RMDEV.SYS", COUNTS}}),
    sound_card("parse_set_ENSONIQ", NO_GATE, {
        {CFG, "SSCD.SYS", PLAIN}, {CFG, "MTMCDAS.SYS", PLAIN}, {RAW, "SET SNDSCAPE", PLAIN}, {BAT, "SSINIT", PLAIN}}),
    sound_card("parse_SET_LOGITECH", AT_ENTRY, {
        {CFG, "SMWSET.", COUNTS}, {BAT, "LSOUND", COUNTS}, {BAT, "SMWVOL", COUNTS}}),
    sound_card("parse_SET_MV_PAS", AT_ENTRY, {
        {CFG, "MVSOUND.SYS", COUNTS}}),
    sound_card("parse_SET_MV_PREM3D", AT_ENTRY, {
        {CFG, "PA3D.SYS", COUNTS}, {BAT, "VBEAI", COUNTS}}),
    sound_card("parse_SET_MV_PROSON", AT_ENTRY, {
        {CFG, "PROS.SYS", COUNTS}}),
    sound_card("parse_SET_MV_OEMJAZZ", AT_ENTRY, {
        {CFG, "JAZZ.SYS", COUNTS}}),
    sound_card("parse_SET_OSW32", AFTER_FIRST, {
        {CFG, "SWCD.SYS", PLAIN}, {BAT, "SW32", COUNTS}, {BAT, "GW32", COUNTS}, {BAT, "SWVOLUME", COUNTS}}),
    sound_card("parse_SET_OSD16EZ", AT_ENTRY, {
        {BAT, "SD16", COUNTS}}),
    sound_card("parse_SET_ARIA", AT_ENTRY, {
        {CFG, "SOUNDCFG", COUNTS}, {BAT, "SET ARIA=", COUNTS}}),
    sound_card("parse_SET_GUS", AT_ENTRY, {
        {BAT, "SET ULTRASND=", COUNTS}, {BAT, "SET ULTRA16", COUNTS}, {BAT, "SET ULTRADIR", COUNTS},
        {BAT, "SET GUSMOD", COUNTS}, {BAT, "ULTRINIT", COUNTS}}),
    sound_card("parse_SET_AUDIOTRIX", AT_ENTRY, {
        {BAT, "MEDIATRIX", COUNTS}, {BAT, "SETUPPRO", COUNTS}}),
    sound_card("parse_SET_ADAPTECSOUND", AT_ENTRY, {
        {BAT, "SET1570", COUNTS}}),
    device(parse_vesavideo),
    device(parse_mouse_driver),
    device(search_for_stacker),
}};
// clang-format on
}  // namespace detector_rows
using detector_rows::detectors;

// Every sound card's gate stands before one of its lookups (or nowhere).
// Device rows are told by their empty card: a function's address is no
// constant under the sanitizers.
constexpr bool detectors_well_formed() {
    for (const Detector& d : detectors)
        if (!d.card.name.empty() && !sound::well_formed(d.card)) return false;
    return true;
}
static_assert(detectors_well_formed());
