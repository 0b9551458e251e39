// Sound-card detectors as data: each card family is a row of lookups with
// the position of its gate; the rows themselves stand in the pass's detector
// table, in the order the pass runs them.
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

// Counting mark: a picked line adds one to the run's sound_type.
enum Mark : bool { PLAIN = false, COUNTS = true };

struct Lookup {
    const char* keyword = nullptr;  // upper case; a plain substring, punctuation and all
    Kind kind = CFG;
    Mark mark = PLAIN;

    constexpr Lookup() = default;
    // Written kind, keyword, mark; stored keyword first, which packs tighter.
    constexpr Lookup(Kind k, const char* word, Mark m) : keyword(word), kind(k), mark(m) {}
};

constexpr std::size_t MAX_LOOKUPS = 9;

// Gate: the detector stops when sound_type is non-zero before the lookup of
// this index (0: at entry). NO_GATE: it always runs every lookup.
constexpr std::uint8_t NO_GATE = MAX_LOOKUPS;
constexpr std::uint8_t AT_ENTRY = 0;
constexpr std::uint8_t AFTER_FIRST = 1;

struct Card {
    std::string_view name;  // empty: no sound card
    std::uint8_t gate;
    std::uint8_t count;
    std::array<Lookup, MAX_LOOKUPS> lookups;
};

constexpr Card card(std::string_view name, std::uint8_t gate, std::initializer_list<Lookup> lookups) {
    Card c{name, gate, 0, {}};
    for (const Lookup& l : lookups) c.lookups[c.count++] = l;  // too many: not a constant
    return c;
}

// A gate stands before one of the card's lookups, or there is none.
constexpr bool well_formed(const Card& c) { return c.count > 0 && (c.gate == NO_GATE || c.gate < c.count); }

// Runs a card's lookups in order, testing its gate once per call.
void run_card(const Card& c, Run& run);

}  // namespace sound
