// The shared state of a run: what the main flow, the detectors and the
// floppy production hand each other. One object per run, passed by
// reference; a fresh run starts from a fresh object. It lives here, with
// the detectors, because they and the sound detectors take it and must not
// reach up into run/, which sits above them.
#pragma once

#include <cstdint>

#include "lines/lines.h"
#include "platform/dos.h"

struct Run {
    Run() = default;
    Run(const Run&) = delete;  // handed on by reference, never copied
    Run& operator=(const Run&) = delete;

    dos::FILE* oldconfig = nullptr;  // the scanned pair of the pass
    dos::FILE* oldautoexec = nullptr;
    dos::FILE* newconfig = nullptr;  // the working files
    dos::FILE* newautoexec = nullptr;

    std::int16_t scancount = 0;  // 0 in the first pass, 1 in the second
    std::int16_t foundorgfiles = 0;
    std::int16_t mousefound = 0;  // mouse lines written; the mouse scans' stop flag
    std::int16_t foundmsc = 0;    // the CD-ROM extensions found by the latest pass
    std::int16_t foundpath = 0;   // PATH lines written; the PATH scans' stop flag
    std::int16_t sound_type = 0;  // lines written by the counting sound lookups

    // --high (-H on DOS): the floppy keeps the machine's memory managers.
    bool high = false;
    // The managers' lines were written: from then on DOS's own loaders stay.
    bool managers_kept = false;
    // Some pass found a CD-ROM extension line.
    bool cd_extensions_seen = false;
    // The first CD-ROM driver line (a DEVICE line with a /D: name) of a pass
    // without extensions, as read; empty when there was none.
    char cd_driver_line[128] = "";

    char orig_config[128] = "C:\\config.sys";
    char orig_auto[128] = "C:\\autoexec.bat";
    // The working files: these names, or the next free ones of their
    // series when a file of the user's has them; set once the run has
    // created its own file under the name, so only ours is ever deleted.
    char new_config[128] = "C:\\BOOTDISK.SYS";
    char new_auto[128] = "C:\\BOOTDISK.BAT";
    bool made_new_config = false;
    bool made_new_auto = false;
    // The second pass's pair: the DOS files Windows 95 set aside (CONFIG.DOS
    // and AUTOEXEC.DOS), whatever the names say.
    char japanese_config2[128] = "C:\\CONFIG.dos";
    char japanese_auto2[128] = "C:\\AUTOEXEC.dos";
    char bootdrive[3] = "C:";
    char progname[128] = "";
    char dirstring[128] = "";
    char runstring[128] = "";

    // The AUTOEXEC file the pass scans: programs are looked up on its PATH.
    const char* scanned_autoexec() const { return scancount > 0 ? japanese_auto2 : orig_auto; }
};

// strip_real_filename for the run's boot drive and the pass's AUTOEXEC file.
// DOS's own loaders stay only once the machine's memory managers are on the floppy.
inline void strip_real_filename(char* line, std::int16_t mode, const Run& run) {
    strip_real_filename(line, mode, run.bootdrive, run.scanned_autoexec(),
                        run.managers_kept ? Loaders::Keep : Loaders::Drop);
}
