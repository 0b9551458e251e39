/*
 * Turns a temporary folder into drive C: and captures the console, so detector tests work on real
 * files. A test writes its input files, opens a pass, calls detectors on run and closes the
 * streams before it reads the working files. A second open_pass swaps the scanned pair and goes on
 * with the same working files.
 */
#include "detect/machine.h"

#include <gtest/gtest.h>

#include "lines/lines.h"
#include "platform/host/host.h"

namespace detect_test {

Machine::Machine() {
    host::set_drive('C', host::make_folder_drive(dir_.path()));
    host::capture_console(&console_);
}

Machine::~Machine() {
    // The streams must go before the drive they are open on.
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
    if (!run.newconfig) run.newconfig = dos::fopen("C:\\BOOTDISK.SYS", "wt");
    if (!run.newautoexec) run.newautoexec = dos::fopen("C:\\BOOTDISK.BAT", "wt");
    forget_scan_files();
    dos::fclose(run.oldconfig);
    dos::fclose(run.oldautoexec);
    run.oldconfig = dos::fopen(config, "rt");
    run.oldautoexec = dos::fopen(autoexec, "rt");
    // A failed assertion leaves only open_pass, not the calling test.
    ASSERT_NE(run.newconfig, nullptr);
    ASSERT_NE(run.newautoexec, nullptr);
    ASSERT_NE(run.oldconfig, nullptr) << config;
    ASSERT_NE(run.oldautoexec, nullptr) << autoexec;
    // Held in memory, as the run holds them.
    EXPECT_TRUE(hold_scan_file(run.oldconfig));
    EXPECT_TRUE(hold_scan_file(run.oldautoexec));
}

void Machine::close() {
    forget_scan_files();
    dos::fclose(run.oldconfig);
    dos::fclose(run.oldautoexec);
    dos::fclose(run.newconfig);
    dos::fclose(run.newautoexec);
    // Nulled because the destructor calls close again after a test has done so.
    run.oldconfig = run.oldautoexec = run.newconfig = run.newautoexec = nullptr;
}

}  // namespace detect_test
