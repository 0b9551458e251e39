// A built-in command's drives for a test: C: a fresh folder, A: an image
// file in it (not made yet), the console captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host/host.h"
#include "testutil.h"

class CommandDrives : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir / "c");
        img = dir / "floppy.img";
        host::set_drive('C', host::make_folder_drive(dir / "c"));
        host::set_drive('A', host::make_floppy_drive(img));
        host::capture_console(&out);
    }
    void TearDown() override {
        host::capture_console(nullptr);
        host::script_console_input(nullptr);
        host::reset_drives();
    }
    // Runs the command with the keys as its console input; out gets what it says.
    int run(int (*cmd)(const std::string&), const std::string& args, const std::string& keys = "") {
        out.clear();
        input = keys;
        host::script_console_input(&input);
        return cmd(args);
    }

    testutil::TempDir dir;
    std::string img, out, input;
};
