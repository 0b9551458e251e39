#include "detect/machine.h"

#include <gtest/gtest.h>

#include "lines/lines.h"
#include "platform/host/host.h"
#include "run/state.h"

namespace detect_test {

Machine::Machine() {
    reset_run_state();
    host::set_drive('C', host::make_folder_drive(dir_.path()));
    host::capture_console(&console_);
}

Machine::~Machine() {
    close();
    host::capture_console(nullptr);
    host::reset_drives();
}

void Machine::write(const std::string& path, const std::string& lf_text) {
    testutil::write_file(dir_ / path, testutil::crlf(lf_text));
}

std::string Machine::read(const std::string& path) const {
    if (!testutil::exists(dir_ / path)) return "<missing>";
    return testutil::read_file(dir_ / path);
}

void Machine::open_pass(const char* config, const char* autoexec) {
    if (!newconfig) newconfig = dos::fopen("C:\\BOOTDISK.SYS", "wt");
    if (!newautoexec) newautoexec = dos::fopen("C:\\BOOTDISK.BAT", "wt");
    forget_scan_files();
    dos::fclose(oldconfig);
    dos::fclose(oldautoexec);
    oldconfig = dos::fopen(config, "rt");
    oldautoexec = dos::fopen(autoexec, "rt");
    ASSERT_NE(newconfig, nullptr);
    ASSERT_NE(newautoexec, nullptr);
    ASSERT_NE(oldconfig, nullptr) << config;
    ASSERT_NE(oldautoexec, nullptr) << autoexec;
    // Held in memory, as the run holds them.
    EXPECT_TRUE(hold_scan_file(oldconfig));
    EXPECT_TRUE(hold_scan_file(oldautoexec));
}

void Machine::close() {
    forget_scan_files();
    dos::fclose(oldconfig);
    dos::fclose(oldautoexec);
    dos::fclose(newconfig);
    dos::fclose(newautoexec);
    oldconfig = oldautoexec = newconfig = newautoexec = nullptr;
}

}  // namespace detect_test
