// The 24 sound-card detectors run in order over small CONFIG/AUTOEXEC
// fixtures on drive C:, checking the bytes of the two working files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/run.h"
#include "platform/host/host.h"
#include "run/detectors.h"
#include "testutil.h"

namespace {

// Scanned files of one pass, written with "\n" here and CRLF on disk.
struct Pass {
    const char* config;
    const char* autoexec;
};

struct Case {
    const char* name;
    std::int16_t sound_type_before;
    std::vector<Pass> passes;  // first pass, then the set-aside files
    const char* new_config;    // working files afterwards, "\n" for CRLF
    const char* new_autoexec;
    std::int16_t sound_type_after;
};

const Case cases[] = {
    {"NoSoundLines",
     0,
     {{"DEVICE=C:\\DOS\\HIMEM.SYS\nFILES=30\n", "@ECHO OFF\nPROMPT $P$G\nPATH C:\\DOS\n"}},
     "",
     "",
     0},
    {"BlasterAndSoundOnly",
     0,
     {{"FILES=30\n", "SET BLASTER=A220 I5 D1\nSET SOUND=C:\\SBPRO\n"}},
     "",
     "SET BLASTER=A220 I5 D1\nSET SOUND=C:\\SBPRO\n",
     0},
    // Nothing counted, so the last gated family still writes.
    {"BlasterLeavesGatedFamiliesOpen",
     0,
     {{"FILES=30\n", "SET BLASTER=A220 I5 D1\nSET SOUND=C:\\SBPRO\nC:\\ADAPTEC\\SET1570\n"}},
     "",
     "SET BLASTER=A220 I5 D1\nSET SOUND=C:\\SBPRO\nC:\\ADAPTEC\\SET1570\n",
     1},
    // CTSB16.SYS counts and shuts out SBAWE16 (which would pick it again)
    // and the later gated families; REELMAGIC and ENSONIQ still search.
    {"Sb16CountShutsOutGated",
     0,
     {{"DEVICE=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0\nDEVICE=C:\\RM\\RMDEV.SYS\nDEVICE=C:\\SSCAPE\\SSCD.SYS\n"
       "DEVICE=C:\\JAZZ\\JAZZ.SYS\n",
       "C:\\SB16\\DIAGNOSE /S\nSET SNDSCAPE=C:\\SNDSCAPE\nC:\\ULTRASND\\ULTRINIT.EXE\n"}},
     "DEVICE=C:\\SB16\\DRV\\CTSB16.SYS /UNIT=0\nDEVICE=C:\\RM\\RMDEV.SYS\nDEVICE=C:\\SSCAPE\\SSCD.SYS\n",
     "C:\\SB16\\DIAGNOSE /S\nSET SNDSCAPE=C:\\SNDSCAPE\n",
     2},
    {"AweutilWrittenTwice",
     0,
     {{"FILES=30\n", "C:\\SB16\\AWEUTIL /S\n"}},
     "",
     "C:\\SB16\\AWEUTIL /S\nC:\\SB16\\AWEUTIL /S\n",
     0},
    {"MvsoundCaughtBySoundSys",
     0,
     {{"DEVICE=C:\\MVSOUND\\MVSOUND.SYS\n", ""}},
     "DEVICE=C:\\MVSOUND\\MVSOUND.SYS\n",
     "",
     1},
    {"SwcdWrittenWithCountSet",
     1,
     {{"DEVICE=C:\\SW32\\SWCD.SYS\n", "C:\\SW32\\SW32.EXE\n"}},
     "DEVICE=C:\\SW32\\SWCD.SYS\n",
     "",
     1},
    {"SwcdAndSw32WithCountZero",
     0,
     {{"DEVICE=C:\\SW32\\SWCD.SYS\n", "C:\\SW32\\SW32.EXE\n"}},
     "DEVICE=C:\\SW32\\SWCD.SYS\n",
     "C:\\SW32\\SW32.EXE\n",
     1},
    // The count of the first pass stays: SB16 writes nothing in the second,
    // while SB, TURTLE and the first lookup of OSW32 append what they pick.
    {"SecondPassAfterCountingFirst",
     0,
     {{"DEVICE=C:\\SB16\\DRV\\CTSB16.SYS\n", "SET BLASTER=A220 I5 D1\n"},
      {"DEVICE=C:\\SB16\\DRV\\CTSB16.SYS\nDEVICE=C:\\TB\\MCMODE.SYS\nDEVICE=C:\\SW\\SWCD.SYS\n",
       "SET BLASTER=A220 I5 D1 H5\nC:\\SB16\\SB16SET /P\n"}},
     "DEVICE=C:\\SB16\\DRV\\CTSB16.SYS\nDEVICE=C:\\TB\\MCMODE.SYS\nDEVICE=C:\\SW\\SWCD.SYS\n",
     "SET BLASTER=A220 I5 D1\nSET BLASTER=A220 I5 D1 H5\n",
     2},
    // A picked last line without a line feed gets one, so the next line
    // written to the same working file starts a line of its own.
    {"LastLineWithoutLineFeed",
     0,
     {{"DEVICE=C:\\RM\\RMDEV.SYS\nDEVICE=C:\\SB16\\DRV\\CTSB16.SYS", "SET MIDI=SYNTH:1 MAP:E\nSET BLASTER=A220 I5 D1"}},
     "DEVICE=C:\\SB16\\DRV\\CTSB16.SYS\nDEVICE=C:\\RM\\RMDEV.SYS\n",
     "SET BLASTER=A220 I5 D1\nSET MIDI=SYNTH:1 MAP:E\n",
     2},
    // RAW lines go out as picked, loader and all; BAT and CFG lines are rewritten.
    {"RawLinesKeptAsPicked",
     0,
     {{"DEVICEHIGH=C:\\HP\\CS4232C.EXE\n",
       "CALL C:\\SB16\\SND16CFG.BAT\nLH C:\\CRYSTAL\\M16INIT.EXE\nLH C:\\CRYSTAL\\SNDINIT.EXE /B\n"}},
     "DEVICE=C:\\HP\\CS4232C.EXE\n",
     "CALL C:\\SB16\\SND16CFG.BAT\nC:\\CRYSTAL\\M16INIT.EXE\nLH C:\\CRYSTAL\\SNDINIT.EXE /B\n"
     "C:\\CRYSTAL\\M16INIT.EXE\n",
     2},
    // Keywords are substrings with their punctuation: SOUND16 is not
    // "SET SOUND=", and neither ARIAX nor SMWSETUP.SYS is a keyword.
    {"Sound16IsNotSetSound", 0, {{"FILES=30\n", "SET SOUND16=C:\\DIAMOND\n"}}, "", "SET SOUND16=C:\\DIAMOND\n", 1},
    {"PunctuationMustMatch",
     0,
     {{"DEVICE=C:\\LOGI\\SMWSETUP.SYS\n", "SET ARIAX=C:\\ARIA\nSET ULTRASND 240\n"}},
     "",
     "",
     0},
    // Remarks, labels and menu lines are not picked.
    {"InactiveLinesIgnored",
     0,
     {{"REM DEVICE=C:\\SB16\\DRV\\CTSB16.SYS\n[SOUND.SYS]\n", ":SET1570\nrem SET BLASTER=A220\n"}},
     "",
     "",
     0},
};

using testutil::crlf;

class SoundDetectors : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { host::set_drive('C', host::make_folder_drive(dir_.path())); }
    void TearDown() override { host::reset_drives(); }

    void put(const char* dos_path, const std::string& data) {
        char letter = 0;
        host::DosPath path;
        ASSERT_TRUE(host::resolve(dos_path, letter, path));
        ASSERT_EQ(host::drive(letter)->write_file(path, data), 0) << dos_path;
    }
    std::string get(const char* dos_path) {
        char letter = 0;
        host::DosPath path;
        std::string data;
        EXPECT_TRUE(host::resolve(dos_path, letter, path));
        EXPECT_EQ(host::drive(letter)->read_file(path, data), 0) << dos_path;
        return data;
    }

    testutil::TempDir dir_;
    ::Run run;  // a fresh run for every case (Test has a Run of its own)
};

TEST_P(SoundDetectors, WorkingFiles) {
    const Case& c = GetParam();
    const char* scanned[2][2] = {{run.orig_config, run.orig_auto}, {run.japanese_config2, run.japanese_auto2}};
    ASSERT_LE(c.passes.size(), 2u);

    run.newconfig = dos::fopen(run.new_config, "wt");
    run.newautoexec = dos::fopen(run.new_auto, "wt");
    ASSERT_NE(run.newconfig, nullptr);
    ASSERT_NE(run.newautoexec, nullptr);
    run.sound_type = c.sound_type_before;
    for (std::size_t p = 0; p < c.passes.size(); ++p) {
        put(scanned[p][0], crlf(c.passes[p].config));
        put(scanned[p][1], crlf(c.passes[p].autoexec));
        run.oldconfig = dos::fopen(scanned[p][0], "rt");
        run.oldautoexec = dos::fopen(scanned[p][1], "rt");
        ASSERT_NE(run.oldconfig, nullptr);
        ASSERT_NE(run.oldautoexec, nullptr);
        for (const Detector& d : detectors)
            if (!d.detect) sound::run_card(d.card, run);
        dos::fclose(run.oldconfig);
        dos::fclose(run.oldautoexec);
        run.oldconfig = run.oldautoexec = nullptr;
    }
    dos::fclose(run.newconfig);
    dos::fclose(run.newautoexec);
    run.newconfig = run.newautoexec = nullptr;

    EXPECT_EQ(get(run.new_config), crlf(c.new_config));
    EXPECT_EQ(get(run.new_auto), crlf(c.new_autoexec));
    EXPECT_EQ(run.sound_type, c.sound_type_after);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SoundDetectors, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
