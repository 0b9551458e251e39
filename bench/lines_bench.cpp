// Lines scanned per second by one detector pass: get_standard_string for
// every keyword on both files, one first-match and one all-match scan, over
// generated CONFIG.SYS and AUTOEXEC.BAT files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lines/lines.h"
#include "platform/host/host.h"

namespace {

// Keywords of the kind the detectors look up. None of them occurs in the
// filler lines, so every scan reads each file to its end.
const std::array<const char*, 80> kKeywords = {
    "MSCDEX",   "CORELCDX", "MOUSE",    "DPMS",     "STACHIGH", "DBLSPACE", "ASPI",    "MA120",   "UNIVBE",
    "VESA",     "DWCFGMG",  "CTSB16",   "CTMMSYS",  "SBCONFIG", "DIAGNOSE", "AWEUTIL", "BLASTER", "SB16SET",
    "MIXERSET", "MWAVE",    "MWAVECFG", "ULTRASND", "ULTRAMID", "ULTRINIT", "GUSPNP",  "IWINIT",  "IWAVE",
    "ESSVOL",   "ESSCFG",   "ESSUTIL",  "AUDIODRV", "OPL3SA",   "OPTIRES",  "OPTISET", "MCDRV",   "MAD16",
    "AZTPNP",   "AZTSBPRO", "AZTWAVE",  "SNDINIT",  "SNDSYS",   "WSSINIT",  "CS4232",  "CWDINIT", "CWDSETUP",
    "CS32BA",   "ENSONIQ",  "SSINIT",   "ESFMINIT", "VIVOINIT", "PASINIT",  "MVSOUND", "MVPROAS", "TROPEZ",
    "WAVEFRNT", "AWEINIT",  "JAZZ16",   "MEDIAVSN", "DIAMONDS", "SONICIMP", "YAMAHA",  "YMF715",  "SETUPSND",
    "AUDIOPCI", "CRYSTAL",  "ROLAND",   "MPU401",   "SCC1",     "RAP10",    "LAPC1",   "ADLIBG",  "ADLIBGLD",
    "MAESTRO",  "AVANCE",   "ALS100",   "SIERRA",   "ARIA",     "REVEAL",   "THUNDER", "GALAXY",
};
constexpr const char* kDriverDir = "C:\\CDROM\\";

std::string config_line(int i) {
    char buf[LINE_SIZE];
    switch (i % 8) {
    case 0: std::snprintf(buf, sizeof buf, "DEVICE=C:\\DRV%d\\UNIT%d.SYS /Q:%d\r\n", i % 97, i, i % 7); break;
    case 1: std::snprintf(buf, sizeof buf, "devicehigh /l:1,12048 =c:\\dos\\drv%d.sys\r\n", i); break;
    case 2: std::snprintf(buf, sizeof buf, "rem device=c:\\old\\unit%d.sys\r\n", i); break;
    case 3: std::snprintf(buf, sizeof buf, "[BLOCK%d]\r\n", i); break;
    case 4: std::snprintf(buf, sizeof buf, "MENUITEM=BLOCK%d, Block number %d\r\n", i, i); break;
    case 5: std::snprintf(buf, sizeof buf, "FILES=%d\r\n", 30 + i % 50); break;
    case 6: std::snprintf(buf, sizeof buf, "INSTALL=C:\\DOS\\TOOL%d.EXE\r\n", i); break;
    default: std::snprintf(buf, sizeof buf, "BUFFERS=%d,0\r\n", 10 + i % 40); break;
    }
    return buf;
}

std::string autoexec_line(int i) {
    char buf[LINE_SIZE];
    switch (i % 6) {
    case 0: std::snprintf(buf, sizeof buf, "LH /L:0;1,456 /S C:\\UTIL\\TSR%d.COM\r\n", i); break;
    case 1: std::snprintf(buf, sizeof buf, "@echo off\r\n"); break;
    case 2: std::snprintf(buf, sizeof buf, "rem c:\\util\\old%d.exe\r\n", i); break;
    case 3: std::snprintf(buf, sizeof buf, ":LABEL%d\r\n", i); break;
    case 4: std::snprintf(buf, sizeof buf, "SET VAR%d=C:\\TMP\\%d\r\n", i, i); break;
    default: std::snprintf(buf, sizeof buf, "C:\\UTIL\\PROG%d.EXE /A /B\r\n", i); break;
    }
    return buf;
}

struct Files {
    std::string dir;
    dos::FILE* config = nullptr;
    dos::FILE* autoexec = nullptr;
    std::string error;
};

// Builds both files of `lines` lines each; the last lines hold what the
// first-match and all-match scans pick.
void write_files(const std::string& dir, int lines, std::string& error) {
    std::ofstream config(dir + "/CONFIG.SYS", std::ios::binary);
    std::ofstream autoexec(dir + "/AUTOEXEC.BAT", std::ios::binary);
    for (int i = 0; i < lines - 2; ++i) {
        std::string c = config_line(i), a = autoexec_line(i);
        std::string uc = c, ua = a;
        for (auto* s : {&uc, &ua})
            for (char& ch : *s) ch = static_cast<char>(dos::toupper(static_cast<unsigned char>(ch)));
        for (const char* k : kKeywords)
            if (uc.find(k) != std::string::npos || ua.find(k) != std::string::npos) error = "filler holds a keyword";
        if (uc.find(kDriverDir) != std::string::npos) error = "filler holds the driver folder";
        config << c;
        autoexec << a;
    }
    config << "DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\r\nDEVICE=C:\\CDROM\\CDPOWER.SYS\r\n";
    autoexec << "PATH C:\\DOS;C:\\UTIL\r\nLH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10\r\n";
}

Files& files_for(int lines) {
    static std::map<int, std::unique_ptr<Files>> cache;
    auto& slot = cache[lines];
    if (!slot) {
        slot = std::make_unique<Files>();
        char pattern[] = "/tmp/qb-bench-XXXXXX";
        if (!::mkdtemp(pattern)) {
            slot->error = "no temporary folder";
            return *slot;
        }
        slot->dir = pattern;
        write_files(slot->dir, lines, slot->error);
    }
    return *slot;
}

// held: the files held in memory, as a run holds them; else reread at every scan.
void detector_pass(benchmark::State& state, bool held) {
    const int lines = static_cast<int>(state.range(0));
    Files& f = files_for(lines);
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    host::set_drive('C', host::make_folder_drive(f.dir));
    dos::FILE* config = dos::fopen("C:\\CONFIG.SYS", "rt");
    dos::FILE* autoexec = dos::fopen("C:\\AUTOEXEC.BAT", "rt");
    if (!config || !autoexec) {
        state.SkipWithError("cannot open the generated files");
        return;
    }
    if (held && (!hold_scan_file(config) || !hold_scan_file(autoexec))) {
        state.SkipWithError("cannot hold the files");
        return;
    }
    char dest[LINE_SIZE];
    std::int64_t picked = 0;
    for (auto _ : state) {
        for (const char* k : kKeywords) {
            picked += get_standard_string(config, k, dest);
            picked += get_standard_string(autoexec, k, dest);
        }
        std::int16_t found = 0;
        first_match_scan(autoexec, "MSCDEX", LineTest::Basic, found, no_extra, [&](const char*) { ++picked; });
        all_match_scan(
            config, kDriverDir, LineTest::Basic, [](const char* l) { return !dos::strstr(l, "POWER"); },
            [&](const char*) { ++picked; });
        benchmark::DoNotOptimize(picked);
    }
    // Every scan reads its whole file: the keywords occur at most on the last line.
    const std::int64_t scans = 2 * static_cast<std::int64_t>(kKeywords.size()) + 2;
    state.SetItemsProcessed(state.iterations() * scans * lines);
    // Three picks a pass: MSCDEX twice, the CD-ROM driver line once.
    state.counters["picks_per_pass"] = static_cast<double>(picked) / static_cast<double>(state.iterations());
    forget_scan_files();
    dos::fclose(config);
    dos::fclose(autoexec);
    host::reset_drives();
}

void BM_DetectorPass(benchmark::State& state) { detector_pass(state, false); }
void BM_DetectorPassHeld(benchmark::State& state) { detector_pass(state, true); }

BENCHMARK(BM_DetectorPass)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectorPassHeld)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
