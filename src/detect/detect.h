// Device detectors: each rereads the run's scanned files and appends what it
// picks to its working files. No result.
#pragma once

#include "detect/run.h"

void parse_cd_driver(Run& run);
void parse_mouse_driver(Run& run);
void parse_path(Run& run);
void parse_path2(Run& run);
void parse_plugnplay(Run& run);
void parse_doublespace(Run& run);
void SCSI_EXTRAS(Run& run);
void search_for_stacker(Run& run);
void parse_vesavideo(Run& run);
// With the run's high option: the machine's memory managers and its DOS=
// line, written once, at the start of the first pass that has a manager.
void keep_memory_managers(Run& run);
