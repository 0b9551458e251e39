// The sound-card rows of the detector table against the card families they
// must describe.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "run/detectors.h"

namespace {

using namespace sound;

// The sound-card rows, in table order.
std::vector<Card> sound_cards() {
    // A row without a detect function is a card row. The filter keeps table order, which the
    // row-by-row comparison below depends on.
    std::vector<Card> cards;
    for (const ::Detector& d : ::detectors)
        if (!d.detect) cards.push_back(d.card);
    return cards;
}
// Inside this namespace the plain name means the cards alone; the whole table needs the leading
// ::.
const std::vector<Card> detectors = sound_cards();

// An unknown name fails the test but doesn't stop it, so the caller goes on with an empty card.
Card row(std::string_view name) {
    for (const Card& c : detectors)
        if (c.name == name) return c;
    ADD_FAILURE() << "no row " << name;
    return {};
}

// The device detectors between the cards, by their place in the table.
TEST(SoundTable, DevicesAndCardsInterleaved) {
    // One letter a row, D with a detect function and S without, so a moved row changes the string.
    // It opens DDSSSSDDDD: four cards between two devices and four more.
    std::string kinds;
    for (const ::Detector& d : ::detectors) kinds += d.detect ? 'D' : 'S';
    EXPECT_EQ(kinds, "DDSSSSDDDDSSSSSSSSSSSSSSSSSSSSDDD");
}

TEST(SoundTable, Totals) {
    // Each comparison adds 1 when true. The sums agree with the rows below: the first four hold 3,
    // 7, 4 and 9 of the 73 lookups, and RAW comes once in parse_SET_SB, six times in
    // parse_set_CRYSTAL and once in parse_set_ENSONIQ. Of 24 cards 7 have no gate, which leaves
    // 17, one of them not at entry.
    int lookups = 0, counting = 0, raw = 0, gated = 0, gated_at_entry = 0;
    for (const Card& d : detectors) {
        lookups += static_cast<int>(d.count);
        for (std::size_t i = 0; i < d.count; ++i) {
            counting += d.lookups[i].mark == COUNTS;
            raw += d.lookups[i].kind == RAW;
        }
        gated += d.gate != NO_GATE;
        gated_at_entry += d.gate == AT_ENTRY;
    }
    EXPECT_EQ(lookups, 73);
    EXPECT_EQ(counting, 44);
    EXPECT_EQ(raw, 8);
    EXPECT_EQ(gated, 17);
    EXPECT_EQ(gated_at_entry, 16);
}

TEST(SoundTable, GatePositions) {
    // The exceptions. A row not named here must gate at entry, parse_SET_OSW32 apart, so a new
    // ungated card has to join this set.
    const std::set<std::string> ungated{"parse_SET_SB",      "parse_SET_TURTLE",  "parse_set_CRYSTAL",
                                        "parse_set_HPSound", "parse_set_GALLANT", "parse_SET_REELMAGIC",
                                        "parse_set_ENSONIQ"};
    for (const Card& d : detectors) {
        const std::string name(d.name);
        if (ungated.count(name))
            EXPECT_EQ(d.gate, NO_GATE) << name;
        else if (name == "parse_SET_OSW32")
            EXPECT_EQ(d.gate, AFTER_FIRST) << name;
        else
            EXPECT_EQ(d.gate, AT_ENTRY) << name;
    }
}

TEST(SoundTable, LookupsAreWellFormed) {
    for (const Card& d : detectors) {
        ASSERT_GT(d.count, 0u) << d.name;
        for (std::size_t i = 0; i < d.count; ++i) {
            // Slots below count need a keyword without lower-case letters; digits, spaces and
            // signs such as = pass.
            const std::string kw = d.lookups[i].keyword;
            EXPECT_FALSE(kw.empty()) << d.name;
            for (char c : kw) EXPECT_FALSE(c >= 'a' && c <= 'z') << d.name << " " << kw;
        }
        // Slots from count on must stay null, so a keyword added without raising count is caught
        // here.
        for (std::size_t i = d.count; i < MAX_LOOKUPS; ++i) EXPECT_EQ(d.lookups[i].keyword, nullptr) << d.name;
    }
    // A counting first lookup before the gate would shut the detector out.
    EXPECT_EQ(row("parse_SET_OSW32").lookups[0].mark, PLAIN);
}

// Each row written out as kind, mark and keyword ("B+SET SOUND16"), so that
// a changed keyword, kind, mark or order shows up by name.
std::string render(const Card& d) {
    std::string out;
    for (std::size_t i = 0; i < d.count; ++i) {
        if (i) out += "; ";
        // The bar stands before the first lookup behind the gate, as in "C SWCD.SYS; | B+SW32". A
        // gate at entry isn't drawn, so GatePositions has to tell it from no gate.
        if (i == d.gate && d.gate != AT_ENTRY) out += "| ";
        const Lookup& l = d.lookups[i];
        out += l.kind == CFG ? 'C' : l.kind == BAT ? 'B' : 'R';
        out += l.mark == COUNTS ? "+" : " ";
        out += l.keyword;
    }
    return out;
}

struct RowCase {
    const char* name;
    const char* lookups;
};

// Kept in the order of the card rows, since the test pairs the two by index.
const RowCase row_cases[] = {
    {"parse_SET_DIAMOND", "B+SET SOUND16; C+MZTINIT.SYS; B+MZTVOL"},
    {"parse_SET_SB", "B SET BLASTER; B SET SOUND=; B SET MIDI; B SBP-SET; B SBPSET; C CTSBPRO.SYS; R SND16CFG.BAT"},
    {"parse_SET_TURTLE", "C+MCMODE; C+TZMODE; B+MCSBMIX; B+MCHKMIX"},
    {"parse_set_CRYSTAL",
     "C CDSETUP.SYS; C CDMKE43.SYS; R SET CRYSTAL; B M16INIT; R SETBLAST; R SET SC400; R SET SC500; "
     "R SET SC6600; R SNDINIT"},
    {"parse_SET_SB16",
     "C VIBRA16.SYS; B+SB16SET; B MIXERSET; B AWEUTIL; B DIAGNOSE; B SBCONFIG; C+CSP.SYS; C+CTSB16.SYS; "
     "C+CTMMSYS.SYS"},
    {"parse_SET_SB16ASP", "C+ASP.SYS"},
    {"parse_SET_SBAWE16", "C+CSP.SYS; C+CTSB16.SYS; C+CTMMSYS.SYS; B SET MIDI; B AWEUTIL; B SB16SET"},
    {"parse_SET_ADLIB16", "B+SET MSC16; B+M16INIT"},
    {"parse_set_HPSound", "C+CS4232C.EXE"},
    {"parse_set_GALLANT", "C+SOUND.SYS"},
    {"parse_SET_CARDINAL", "C+DSP16.SYS; B+DSP16VOL"},
    {"parse_SET_REELMAGIC", "C+RMDEV.SYS"},
    {"parse_set_ENSONIQ", "C SSCD.SYS; C MTMCDAS.SYS; R SET SNDSCAPE; B SSINIT"},
    {"parse_SET_LOGITECH", "C+SMWSET.; B+LSOUND; B+SMWVOL"},
    {"parse_SET_MV_PAS", "C+MVSOUND.SYS"},
    {"parse_SET_MV_PREM3D", "C+PA3D.SYS; B+VBEAI"},
    {"parse_SET_MV_PROSON", "C+PROS.SYS"},
    {"parse_SET_MV_OEMJAZZ", "C+JAZZ.SYS"},
    {"parse_SET_OSW32", "C SWCD.SYS; | B+SW32; B+GW32; B+SWVOLUME"},
    {"parse_SET_OSD16EZ", "B+SD16"},
    {"parse_SET_ARIA", "C+SOUNDCFG; B+SET ARIA="},
    {"parse_SET_GUS", "B+SET ULTRASND=; B+SET ULTRA16; B+SET ULTRADIR; B+SET GUSMOD; B+ULTRINIT"},
    {"parse_SET_AUDIOTRIX", "B+MEDIATRIX; B+SETUPPRO"},
    {"parse_SET_ADAPTECSOUND", "B+SET1570"},
};

TEST(SoundTable, LookupsOfEachFamily) {
    // Stops on unequal sizes, because the loop would otherwise index past the end of the shorter
    // list.
    ASSERT_EQ(std::size(row_cases), detectors.size());
    for (std::size_t i = 0; i < detectors.size(); ++i) {
        EXPECT_EQ(detectors[i].name, row_cases[i].name);
        EXPECT_EQ(render(detectors[i]), row_cases[i].lookups) << row_cases[i].name;
    }
}

}  // namespace
