// Faults of the floppy's sectors reach the installed handler with their DOS
// code, inside the program's own access, and its answer is carried out.
#include <gtest/gtest.h>

#include <memory>

#include "platform/critical.h"
#include "platform/dos.h"
#include "platform/host/floppy.h"
#include "platform/host/host.h"

namespace {

constexpr std::uint32_t ROOT_SECTOR = 19;  // 1 reserved + 2 FATs of 9

struct FaultyFloppy : ::testing::Test {
    std::shared_ptr<fat::MemoryDisk> disk = std::make_shared<fat::MemoryDisk>(2880);
    std::string out, keys;
    void SetUp() override {
        fat::FormatOptions opts;
        opts.label = "TEST";
        ASSERT_EQ(fat::format_volume(*disk, opts), 0);
        host::set_drive('A', std::make_unique<host::DeviceDrive>(disk));
        dos::harderr(handler);
        host::capture_console(&out);
    }
    void TearDown() override {
        host::capture_console(nullptr);
        host::script_console_input(nullptr);
        dos::harderr(nullptr);
        host::reset_drives();
    }
    void type(const std::string& k) {
        keys = k;
        host::script_console_input(&keys);
    }
    bool write(const char* path, const char* text) {
        dos::FILE* f = dos::fopen(path, "wt");
        if (!f) return false;
        dos::fputs(text, f);
        return dos::fclose(f) == 0;
    }
    std::vector<std::string> listing() {
        std::vector<std::string> names;
        if (dos::DIR* d = dos::opendir("A:")) {
            while (dos::dirent* e = dos::readdir(d)) names.push_back(e->d_name);
            dos::closedir(d);
        }
        return names;
    }
    std::string prompt(int code) { return std::string(err_msg[code]) + "\r\n" + err_msg[17]; }
};

TEST_F(FaultyFloppy, EachFaultReachesTheHandlerWithItsCodeAndRetryWorks) {
    struct Case {
        const char* name;
        bool on_write;
        int fault;
        int code;
    } cases[] = {
        {"write protected", true, host::critical(host::C_WRITE_PROTECT), 0},
        {"write fault", true, host::critical(host::C_WRITE_FAULT), 10},
        {"not ready on write", true, host::critical(host::C_NOT_READY), 2},
        {"read fault", false, host::critical(host::C_READ_FAULT), 11},
        {"seek error", false, host::critical(host::C_SEEK), 6},
    };
    int n = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        out.clear();
        std::string name = "A:\\FILE" + std::to_string(n++) + ".TXT";
        if (tc.on_write)
            disk->fail_write(ROOT_SECTOR, tc.fault, true);
        else
            disk->fail_read(ROOT_SECTOR, tc.fault, true);
        type("t");
        ASSERT_TRUE(write(name.c_str(), "LINE\n"));
        EXPECT_EQ(out, prompt(tc.code));
        // Written once, whole.
        dos::FILE* f = dos::fopen(name.c_str(), "rt");
        ASSERT_NE(f, nullptr);
        char buf[128];
        ASSERT_NE(dos::fgets(buf, 128, f), nullptr);
        EXPECT_STREQ(buf, "LINE\n");
        dos::fclose(f);
    }
    std::vector<std::string> names = listing();
    EXPECT_EQ(names, (std::vector<std::string>{"FILE0.TXT", "FILE1.TXT", "FILE2.TXT", "FILE3.TXT", "FILE4.TXT"}));
}

TEST_F(FaultyFloppy, RetryThatFailsAgainAsksAgain) {
    // Two faults in a row: the prompt comes twice, the third try works.
    disk->fail_write(ROOT_SECTOR, host::critical(host::C_WRITE_FAULT), true);
    disk->fail_read(ROOT_SECTOR, host::critical(host::C_READ_FAULT), true);
    type("tt");
    EXPECT_TRUE(write("A:\\X.TXT", "X\n"));
    EXPECT_NE(out.find(prompt(11)), std::string::npos);
    EXPECT_NE(out.find(prompt(10)), std::string::npos);
    EXPECT_EQ(out.size(), prompt(11).size() + prompt(10).size());
}

TEST_F(FaultyFloppy, QuitEndsTheProgramAtOnce) {
    disk->fail_all_writes(host::critical(host::C_WRITE_PROTECT));
    type("q");
    EXPECT_EXIT(
        {
            write("A:\\X.TXT", "X\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(FaultyFloppy, GeneralFailureAndSectorNotFoundAreIgnoredSilently) {
    for (int fault : {host::critical(host::C_GENERAL), host::critical(host::C_SECTOR_NOT_FOUND)}) {
        out.clear();
        disk->fail_read(ROOT_SECTOR, fault, true);
        type("");
        EXPECT_TRUE(listing().empty());  // the access failed
        EXPECT_EQ(out, "");
    }
}

TEST_F(FaultyFloppy, DamagedFatIsNotADiskErrorAndFailsTheAccess) {
    ASSERT_TRUE(write("A:\\CHAIN.TXT", std::string(3000, 'x').c_str()));
    // Point the file's first cluster (2) at a cluster past the disk.
    auto& bytes = disk->bytes();
    for (int copy = 0; copy < 2; ++copy) {
        std::size_t fat = (1 + copy * 9) * 512;
        bytes[fat + 3] = 0xFF;  // entry 2: low byte
        bytes[fat + 4] = (bytes[fat + 4] & 0xF0) | 0x0F;
    }
    out.clear();
    type("t");
    EXPECT_EQ(dos::fopen("A:\\CHAIN.TXT", "rt"), nullptr);
    EXPECT_EQ(out, "Device Error!");
}

}  // namespace
