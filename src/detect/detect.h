// Device detectors: each rereads the scanned files and appends what it picks
// to the working files. No arguments, no result.
#pragma once

void parse_cd_driver();
void parse_mouse_driver();
void parse_path();
void parse_path2();
void parse_plugnplay();
void parse_doublespace();
void SCSI_EXTRAS();
void search_for_stacker();
void parse_vesavideo();
