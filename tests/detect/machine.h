// A drive C: in a temporary folder holding a machine's configuration files,
// with the four streams of a run opened on it the way the main flow does.
#pragma once

#include <string>

#include "detect/run.h"
#include "testutil.h"

namespace detect_test {

class Machine {
public:
    Machine();  // a fresh run; C: is a fresh empty folder
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Writes a file under C:\ (path with "/" for folders); the text is
    // given with line feeds and stored with CR LF.
    void write(const std::string& path, const std::string& lf_text);
    // The raw bytes of a file under C:\, or "<missing>".
    std::string read(const std::string& path) const;

    // Creates the working files and opens the scanned pair (the first
    // pass's or the second's); the working files stay open across passes.
    void open_pass(const char* config, const char* autoexec);
    void open_first_pass() { open_pass("C:\\config.sys", "C:\\autoexec.bat"); }
    void open_second_pass() { open_pass("C:\\CONFIG.dos", "C:\\AUTOEXEC.dos"); }
    // Closes all four streams.
    void close();

    std::string working_config() const { return read("BOOTDISK.SYS"); }
    std::string working_autoexec() const { return read("BOOTDISK.BAT"); }
    // Everything printed on the console since the machine was made.
    const std::string& console() const { return console_; }

    // The run the detectors are handed; its streams are the ones opened here.
    Run run;

private:
    testutil::TempDir dir_;
    std::string console_;
};

}  // namespace detect_test
