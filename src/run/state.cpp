/*
 * Defines the global streams, counters, paths and texts with their starting values, and a reset
 * that restores only some of them.
 */
#include "run/state.h"

dos::FILE* oldconfig = nullptr;
dos::FILE* oldautoexec = nullptr;
dos::FILE* newconfig = nullptr;
dos::FILE* newautoexec = nullptr;

std::int16_t scancount = 0;
std::int16_t foundorgfiles = 0;
std::int16_t mousefound = 0;
std::int16_t foundmsc = 0;
std::int16_t foundpath = 0;

char orig_config[128] = "C:\\config.sys";
char orig_auto[128] = "C:\\autoexec.bat";
char new_config[128] = "C:\\BOOTDISK.SYS";
char new_auto[128] = "C:\\BOOTDISK.BAT";
char japanese_config2[128] = "C:\\CONFIG.dos";
char japanese_auto2[128] = "C:\\AUTOEXEC.dos";
char bootdrive[3] = "C:";
char progname[128] = "";
char dirstring[128] = "";
char runstring[128] = "";

// Streams are dropped without being closed, so close them first. The paths and bootdrive keep
// their current contents.
void reset_run_state() {
    oldconfig = oldautoexec = newconfig = newautoexec = nullptr;
    scancount = foundorgfiles = mousefound = foundmsc = foundpath = 0;
    progname[0] = dirstring[0] = runstring[0] = 0;
}
