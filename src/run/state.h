// The shared state of a run: the only channel between the main flow, the
// detectors, the line rewriting and the floppy production.
#pragma once

#include <cstdint>

#include "platform/dos.h"

extern dos::FILE* oldconfig;
extern dos::FILE* oldautoexec;
extern dos::FILE* newconfig;
extern dos::FILE* newautoexec;

extern std::int16_t scancount;
extern std::int16_t foundorgfiles;
extern std::int16_t mousefound;
extern std::int16_t foundmsc;
extern std::int16_t foundpath;

extern char orig_config[128];
extern char orig_auto[128];
extern char new_config[128];
extern char new_auto[128];
extern char japanese_config2[128];
extern char japanese_auto2[128];
extern char bootdrive[3];
extern char progname[128];
extern char dirstring[128];
extern char runstring[128];

// Back to the values a run starts with (for tests that run the flow twice).
void reset_run_state();
