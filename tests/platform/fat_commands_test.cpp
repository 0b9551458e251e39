// The built-in FORMAT, SYS, COPY and MODE on a floppy image and a folder C:.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "command_drives.h"
#include "platform/boot/boot.h"
#include "platform/dos.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/volume.h"
#include "platform/host/commands.h"
#include "platform/host/floppy.h"
#include "platform/host/host.h"
#include "testutil.h"

namespace {

using host::critical;
using testutil::TempDir;

using testutil::pattern;
using testutil::shell;
using testutil::Shell;

// A drive that passes everything to another one, failing the writes of
// files whose data is at least `fail_from` bytes part-way, the way a disk
// fills up: what was written so far stays.
class FailingDrive : public host::Drive {
public:
    // Only a reference to the inner drive is kept, so the caller has to keep that drive alive for
    // as long as this one is in use.
    FailingDrive(host::Drive& inner, std::size_t fail_from, int result)
        : inner_(inner), fail_from_(fail_from), result_(result) {}
    int read_file(const host::DosPath& p, std::string& d) override { return inner_.read_file(p, d); }
    int write_file(const host::DosPath& p, const std::string& d) override {
        // The limit is inclusive for failure: with fail_from 1, an empty file still passes and a
        // file of one byte or more fails.
        if (d.size() < fail_from_) return inner_.write_file(p, d);
        // The first half really reaches the inner drive and its result is ignored, so a truncated
        // file exists by the time the caller sees the error. For 3000 bytes, 1500 are written.
        inner_.write_file(p, d.substr(0, d.size() / 2));
        return result_;
    }
    // Removal is not made to fail, so a caller that cleans up after a failed write can delete the
    // truncated file from the inner drive.
    int remove_file(const host::DosPath& p) override { return inner_.remove_file(p); }
    int get_attributes(const host::DosPath& p, unsigned& a) override { return inner_.get_attributes(p, a); }
    int set_attributes(const host::DosPath& p, unsigned a) override { return inner_.set_attributes(p, a); }
    int make_dir(const host::DosPath& p) override { return inner_.make_dir(p); }
    int list(const host::DosPath& p, std::vector<host::DirEntry>& e) override { return inner_.list(p, e); }

private:
    host::Drive& inner_;
    std::size_t fail_from_;
    int result_;
};

// The drives, the captured output and run() come from CommandDrives: C: is the folder dir/c and A:
// the image file img. The helpers read the image through mtools and fsck.fat, so what the commands
// wrote is also judged by programs that share no code with them.
class Commands : public CommandDrives {
protected:
    // Written behind drive C:'s back, which then reads its folder again.
    void c_file(const std::string& name, const std::string& data) {
        // The division binds tighter than the plus, so the name is appended to the path of the
        // folder c.
        testutil::write_file(dir / "c/" + name, data);
        host::forget_drive_names();
    }
    // The name uses forward slashes for subdirectories, as in SUB/BIG.BIN. The exit status is
    // dropped, so a failure shows up as contents that differ from what the test expects.
    std::string mtype(const std::string& name) { return shell("mtype -i '" + img + "' '::" + name + "'").out; }
    void expect_fsck_clean() {
        // With -n the check changes nothing on the image, so it can run in the middle of a test.
        // Status 0 means that no errors were found.
        Shell r = shell("fsck.fat -n '" + img + "'");
        EXPECT_EQ(r.status, 0) << r.out;
    }
};

TEST_F(Commands, FormatMakesAFreshImageAndTalksLikeDos) {
    // The empty line answers the prompt to insert a diskette, and N declines to format another.
    ASSERT_EQ(run(host::cmd_format, "A: /B /V:QUILLBOOT ", "\nN\n"), 0) << out;
    // 2880 sectors of 512 bytes, the size of a 1.44 MB diskette.
    EXPECT_EQ(std::filesystem::file_size(img), 1474560u);
    expect_fsck_clean();
    // A regular expression is needed because the serial number is not known beforehand. The totals
    // follow from the layout: 2880 sectors less 1 boot sector, two FATs of 9 and 14 root directory
    // sectors leave 2847 clusters of 512 bytes, which is 1,457,664 bytes.
    std::regex expected(
        "Insert new diskette for drive A:\r\nand press ENTER when ready...\r\n\r\n"
        "Formatting 1.44M\r\n"
        "Format complete.\r\n\r\n"
        "Volume label is QUILLBOOT\r\n\r\n"
        "    1,457,664 bytes total disk space\r\n"
        "    1,457,664 bytes available on disk\r\n\r\n"
        "          512 bytes in each allocation unit.\r\n"
        "        2,847 allocation units available on disk.\r\n\r\n"
        "Volume Serial Number is [0-9A-F]{4}-[0-9A-F]{4}\r\n"
        "\r\nFormat another \\(Y/N\\)\\?\r\n");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
    Shell d = shell("mdir -a -i '" + img + "' ::");
    EXPECT_NE(d.out.find("Volume in drive : is QUILLBOOT"), std::string::npos) << d.out;
    std::smatch m;
    // The serial number FORMAT printed is captured and looked for in mdir's listing, which shows
    // that the number on the screen is the one stored on the disk.
    ASSERT_TRUE(std::regex_search(out, m, std::regex("Number is ([0-9A-F-]+)")));
    EXPECT_NE(d.out.find("Serial Number is " + m[1].str()), std::string::npos) << d.out;
}

TEST_F(Commands, FormatAnotherRunsAgainOnYes) {
    // Four answers are consumed: ENTER for the first diskette, y to go on, ENTER for the second
    // diskette and n to stop.
    ASSERT_EQ(run(host::cmd_format, "a: /v:one", "\ny\n\nn\n"), 0) << out;
    // If the first search finds nothing, first + 1 wraps to 0 and the second search finds nothing
    // either, so the check below still fails as it should.
    std::size_t first = out.find("Format complete."), second = out.find("Format complete.", first + 1);
    EXPECT_NE(second, std::string::npos) << out;
    EXPECT_EQ(out.find("Format complete.", second + 1), std::string::npos);
}

TEST_F(Commands, FormatErasesWhatWasThere) {
    ASSERT_EQ(host::format_floppy(img, {}), 0);
    ASSERT_EQ(host::drive('A')->write_file({"OLD.TXT"}, "old"), 0);
    ASSERT_EQ(run(host::cmd_format, "A: /V:NEW", "\nN\n"), 0) << out;
    std::vector<host::DirEntry> entries;
    ASSERT_EQ(host::drive('A')->list({}, entries), 0);
    // The label is listed as an entry of its own, so one entry means that OLD.TXT is gone and just
    // the new label is there.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "NEW");
}

TEST_F(Commands, FormatRefusals) {
    std::string notes = dir / "notes.txt";
    testutil::write_file(notes, "not a floppy");
    // The setup runs right before its command and is not undone, so the order matters: the cases
    // that replace drive A: come last, and each of them installs its own drive.
    struct Case {
        std::string args;
        std::function<void()> setup;
        std::string message;
    } cases[] = {
        {"", [] {}, "Required parameter missing\r\n"},
        {"C: /V:X", [] {}, "Drive C: is not a floppy disk drive\r\nFormat terminated.\r\n"},
        {"Q: /V:X", [] {}, "Invalid drive letter\r\n"},
        {"A: /S", [] {}, "Invalid switch - /S\r\n"},
        {"A: /V:BAD*NAME", [] {}, "Invalid characters in volume label\r\n"},
        {"A: /V:X", [&] { host::set_drive('A', host::make_floppy_drive(notes)); },
         "Unknown media type\r\nFormat terminated.\r\n"},
        {"A: /V:X", [&] { host::set_drive('A', host::make_floppy_drive(dir / "none/f.img")); },
         "Not ready writing drive A\r\nFormat terminated.\r\n"},
    };
    for (const Case& c : cases) {
        c.setup();
        EXPECT_NE(run(host::cmd_format, c.args, "\nN\n"), 0) << c.args;
        // The message is searched for rather than compared with the whole output, since some
        // refusals can come after the prompt has been printed.
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
        EXPECT_EQ(out.find("Format complete"), std::string::npos) << c.args;
    }
    EXPECT_EQ(testutil::read_file(notes), "not a floppy");
    // The refused FORMAT C: must not have left an image inside the folder either.
    EXPECT_FALSE(testutil::exists(dir / "c/floppy.img"));
}

TEST_F(Commands, FormatWaitsForEnterAndEndsWithInput) {
    // With no input at all the wait for ENTER ends in a failure instead of blocking or going
    // ahead.
    EXPECT_NE(run(host::cmd_format, "A: /V:X", ""), 0);
    EXPECT_FALSE(testutil::exists(img));  // nothing written before ENTER
}

struct SystemCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // on C:
    // The last name is the command interpreter. The names before it are the system files, which
    // must come first in the root and carry the system attributes.
    std::vector<std::string> expected;                       // root of A:, in order, after the label
    boot::System system;                                     // whose boot code goes in
};

TEST_F(Commands, SysPutsEachDosFirstAndContiguous) {
    // MS-DOS 6 and Windows 95 have the same three file names but expect different boot code, so
    // names alone cannot decide which one goes in. In the Windows 95 case MSDOS.SYS is a short
    // text file.
    const SystemCase cases[] = {
        {"MS-DOS 6",
         {{"IO.SYS", pattern(40566, 1)}, {"MSDOS.SYS", pattern(38138, 2)}, {"COMMAND.COM", pattern(54645, 3)}},
         {"IO.SYS", "MSDOS.SYS", "COMMAND.COM"},
         boot::System::MsDos},
        {"Windows 95",
         {{"IO.SYS", pattern(214836, 4)},
          {"MSDOS.SYS", "[Paths]\r\nWinDir=C:\\WINDOWS\r\n;xxxxxxxx\r\n"},
          {"COMMAND.COM", pattern(93890, 5)}},
         {"IO.SYS", "MSDOS.SYS", "COMMAND.COM"},
         boot::System::MsDos7},
        {"PC DOS",
         {{"IBMBIO.COM", pattern(32000, 6)}, {"IBMDOS.COM", pattern(37000, 7)}, {"COMMAND.COM", pattern(47000, 8)}},
         {"IBMBIO.COM", "IBMDOS.COM", "COMMAND.COM"},
         boot::System::MsDos},
        {"FreeDOS",
         {{"KERNEL.SYS", pattern(45000, 9)}, {"COMMAND.COM", pattern(66000, 10)}},
         {"KERNEL.SYS", "COMMAND.COM"},
         boot::System::FreeDos},
    };
    for (const SystemCase& c : cases) {
        // The folder is emptied for each case, because system files left from the one before could
        // be taken for the system to transfer.
        std::filesystem::remove_all(dir / "c");
        std::filesystem::create_directory(dir / "c");
        for (auto& [name, data] : c.files) c_file(name, data);
        c_file("CONFIG.SYS", "FILES=30\r\n");
        host::forget_drive_names();  // C: was made anew behind the drive's back
        ASSERT_EQ(host::format_floppy(img,
                                      [] {
                                          fat::FormatOptions o;
                                          o.label = "QUILLBOOT";
                                          o.reserve_system = true;
                                          return o;
                                      }()),
                  0);
        ASSERT_EQ(run(host::cmd_sys, "c: a:"), 0) << c.what << out;
        EXPECT_EQ(out, "System transferred\r\n") << c.what;
        expect_fsck_clean();
        std::string boot = testutil::read_file(img).substr(0, 512);
        EXPECT_EQ((unsigned char)boot[510], 0x55);
        // Offsets 54 and 43 are the file system type and the volume label in the extended boot
        // record. SYS has to replace the code around these fields without touching them.
        EXPECT_EQ(boot.substr(54, 8), "FAT12   ") << c.what;  // the parameters stay
        EXPECT_EQ(boot.substr(43, 9), "QUILLBOOT") << c.what;
        // The boot code is that system's, over the volume's own parameters.
        std::string expected_boot = boot;
        // Writing the expected code over a copy of the sector must change nothing, which holds
        // only if that code is already there.
        boot::write_boot_code(c.system, reinterpret_cast<unsigned char*>(expected_boot.data()));
        EXPECT_TRUE(boot == expected_boot) << c.what;
        // The counterpart of the check above: code of any other kind must change at least one
        // byte, so two systems with identical boot code could not pass unnoticed.
        for (boot::System other :
             {boot::System::None, boot::System::MsDos, boot::System::MsDos7, boot::System::FreeDos}) {
            if (other == c.system) continue;
            std::string other_boot = boot;
            boot::write_boot_code(other, reinterpret_cast<unsigned char*>(other_boot.data()));
            EXPECT_FALSE(boot == other_boot) << c.what << " has the boot code of another system";
        }
        host::FatDrive* floppy = host::as_floppy(host::drive('A'));
        ASSERT_EQ(floppy->with_volume([&](fat::FatVolume& v) {
            // The next cluster expected. It starts at 2, the first data cluster, and is not reset
            // between files, so a gap between two files fails as well as one inside a file.
            uint32_t next = 2;
            std::size_t slot = 0;
            // i counts the expected files and slot the root entries. They part by one once the
            // label entry has been stepped over.
            for (std::size_t i = 0; i < c.expected.size(); ++i, ++slot) {
                uint8_t e[32];
                EXPECT_EQ(v.root_entry(slot, e), 0);
                if (e[11] & host::A_LABEL) {
                    EXPECT_EQ(v.root_entry(++slot, e), 0);
                }  // the label stays in between
                EXPECT_EQ(fat::from_stored_name(e), c.expected[i]) << c.what << " entry " << i;
                // The interpreter is exempt, as its entry may stand after the label. A system file
                // has to sit in the slot equal to its index, which also rules out a label in front
                // of it.
                if (i + 1 < c.expected.size()) {
                    EXPECT_EQ(slot, i) << "system files come first";
                }
                bool system = i + 1 < c.expected.size();
                // The mask 0x07 covers read-only, hidden and system. The archive bit lies outside
                // it and is not checked.
                EXPECT_EQ(e[11] & 0x07, system ? 0x07 : 0) << c.what << " " << c.expected[i];
                // Each file contiguous, one after the other from cluster 2.
                std::vector<uint32_t> chain;
                // Bytes 26 and 27 hold the first cluster, low byte first. With 512-byte clusters,
                // a 40566-byte IO.SYS takes 80 clusters, 2 to 81, so MSDOS.SYS has to start at 82.
                EXPECT_EQ(v.chain(unsigned(e[26]) | unsigned(e[27]) << 8, chain), 0);
                for (uint32_t cl : chain) EXPECT_EQ(cl, next++) << c.what << " " << c.expected[i];
            }
            return 0;
        }),
                  0);
        for (auto& [name, data] : c.files) EXPECT_TRUE(mtype(name) == data) << c.what << " " << name;
        std::string label;
        floppy->with_volume([&](fat::FatVolume& v) { return v.label(label); });
        EXPECT_EQ(label, "QUILLBOOT");
    }
}

TEST_F(Commands, SysMovesTheLabelAndReplacesAnOldSystem) {
    // There is no COMMAND.COM on C: here, and SYS still succeeds with the two system files alone.
    c_file("IO.SYS", pattern(5000, 1));
    c_file("MSDOS.SYS", pattern(6000, 2));
    ASSERT_EQ(run(host::cmd_format, "A: /V:LABELFIRST", "\nN\n"), 0);  // no /B: the label is entry 0
    ASSERT_EQ(run(host::cmd_sys, "C: A:"), 0) << out;
    // Again, with a bigger system: the old one is replaced in place.
    c_file("IO.SYS", pattern(9000, 3));
    ASSERT_EQ(run(host::cmd_sys, "C: A:"), 0) << out;
    expect_fsck_clean();
    EXPECT_TRUE(mtype("IO.SYS") == pattern(9000, 3));
    Shell d = shell("mdir -a -i '" + img + "' ::");
    EXPECT_NE(d.out.find("Volume in drive : is LABELFIRST"), std::string::npos) << d.out;
}

// A root directory of 65,520 entries, all of them deleted names, is walked
// once, not once per entry.
TEST_F(Commands, SysReadsAHugeRootOnce) {
    c_file("IO.SYS", pattern(5000, 1));
    c_file("MSDOS.SYS", pattern(6000, 2));
    c_file("COMMAND.COM", pattern(7000, 3));
    // A 2.88 MB floppy whose root holds 65,520 entries.
    fat::Bpb b;
    ASSERT_TRUE(fat::standard_format(5760, b));
    // 65,520 entries of 32 bytes fill 4095 sectors, so reading the root once per entry would cost
    // about 268 million sector reads.
    b.root_entries = 65520;
    auto disk = std::make_shared<fat::MemoryDisk>(5760);
    uint8_t* d = disk->bytes().data();
    fat::make_boot_sector(b, d);
    for (unsigned copy = 0; copy < 2; ++copy) {
        // Both copies of the FAT get the same start: the media byte 0xF0 followed by two bytes of
        // 0xFF, which fill the two reserved FAT12 entries. The rest stays zero, meaning free
        // clusters.
        uint8_t* f = d + (b.fat_start() + copy * b.sectors_per_fat) * 512;
        f[0] = 0xF0, f[1] = 0xFF, f[2] = 0xFF;
    }
    // 0xE5 in the first byte marks a deleted entry. A zero there would mean the end of the
    // directory and let a search stop at the first entry, so each one has to be marked to force a
    // walk over the whole root.
    for (uint32_t e = 0; e < 65520; ++e) d[b.root_start() * 512 + e * 32] = 0xE5;
    const uint32_t root_sectors = b.root_sectors();
    // The disk is shared with the drive, so the test can still read its counter and contents after
    // the command.
    host::set_drive('A', std::make_unique<host::DeviceDrive>(disk));
    ASSERT_EQ(run(host::cmd_sys, "C: A:"), 0) << out;
    EXPECT_EQ(out, "System transferred\r\n");
    // A few whole readings of the root per file, not one per entry.
    EXPECT_LT(disk->reads_done(), 40u * root_sectors) << disk->reads_done();
    std::string data;
    // A volume mounted anew on the same disk sees just what was written there, not anything the
    // drive may still hold in memory.
    fat::FatVolume after(*disk);
    ASSERT_EQ(after.mount(), 0);
    ASSERT_EQ(after.read_file({"COMMAND.COM"}, data), 0);
    EXPECT_TRUE(data == pattern(7000, 3));
}

TEST_F(Commands, SysRefusals) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string args, message;
    } cases[] = {
        {"no system on C:", [&] { c_file("CONFIG.SYS", "x"); }, "C: A:", "No system on default drive\r\n"},
        {"only half a system", [&] { c_file("IO.SYS", "x"); }, "C: A:", "No system on default drive\r\n"},
        {"target not a floppy", [&] { c_file("KERNEL.SYS", "k"); }, "A: C:", "Cannot transfer system to drive C:\r\n"},
        {"cluster 2 taken",
         [&] {
             c_file("KERNEL.SYS", "k");
             // On a freshly formatted floppy this small file gets cluster 2, where the system has
             // to begin. SYS must refuse rather than move or overwrite the user's data.
             host::drive('A')->write_file({"USER.DAT"}, "mine");
         },
         "C: A:", "No room for system on destination disk\r\n"},
        {"missing parameter", [] {}, "", "Required parameter missing\r\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "c");
        std::filesystem::create_directory(dir / "c");
        ASSERT_EQ(host::format_floppy(img, {}), 0);
        c.setup();
        // Taken after the setup, so that a user's file placed by it is part of what must stay
        // unchanged.
        const std::string before = testutil::read_file(img);
        EXPECT_NE(run(host::cmd_sys, c.args), 0) << c.what;
        EXPECT_EQ(out, c.message) << c.what;
        EXPECT_TRUE(testutil::read_file(img) == before) << c.what;
    }
    // An unformatted floppy.
    std::filesystem::remove(img);
    // A complete system is put on C: so that the command gets past the check of its source and
    // fails on the missing image.
    c_file("KERNEL.SYS", "k");
    EXPECT_NE(run(host::cmd_sys, "C: A:"), 0);
    EXPECT_EQ(out, "Invalid media or Track 0 bad - disk unusable\r\n");
}

// A system that does not fit whole is not written at all: no IO.SYS alone
// on a 160 KB floppy. The floppy and C: stay byte for byte as they were.
TEST_F(Commands, SysWithoutRoomWritesNoSystemFile) {
    // The 160 KB floppy has 163,840 bytes in all. The sizes add up to 180,000 in the first case
    // and 170,000 in the second and third, so none fits, though the leading files would. In the
    // last case 62 files and the label use 63 of the 64 root entries, leaving one for two system
    // files.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::size_t>> system;  // C:'s files and sizes
        int floppy_files;                                         // the user's, already on the floppy
    } cases[] = {
        {"IO.SYS fits, MSDOS.SYS does not", {{"IO.SYS", 100000}, {"MSDOS.SYS", 80000}}, 0},
        {"the pair fits, COMMAND.COM does not", {{"IO.SYS", 60000}, {"MSDOS.SYS", 50000}, {"COMMAND.COM", 60000}}, 0},
        {"KERNEL.SYS alone is too big", {{"KERNEL.SYS", 170000}}, 0},
        {"one root entry short", {{"IO.SYS", 3000}, {"MSDOS.SYS", 3000}}, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "c");
        std::filesystem::create_directory(dir / "c");
        std::filesystem::remove(img);
        // An image of exactly this size has to exist before formatting, as a missing one would not
        // give a 160 KB floppy.
        testutil::write_file(img, std::string(160 * 1024, '\0'));
        fat::FormatOptions label;
        label.label = "FLOPPY";
        ASSERT_EQ(host::format_floppy(img, label), 0);
        char name[16];
        for (int i = 0; i < c.floppy_files; ++i) {
            // One byte per file, so these use up root entries while leaving plenty of clusters
            // free, and the shortage is of entries alone.
            std::snprintf(name, sizeof name, "F%02d.TXT", i);
            ASSERT_EQ(host::drive('A')->write_file({name}, "x"), 0);
        }
        int seed = 1;
        for (const auto& [name, size] : c.system) c_file(name, pattern(size, seed++));
        c_file("CONFIG.SYS", "FILES=30\r\n");
        host::forget_drive_names();  // C: was made anew behind the drive's back
        const std::string floppy_before = testutil::read_file(img);
        // Names and contents are joined into one string, so a file added, removed, renamed or
        // altered on C: makes the two strings differ.
        std::string c_before;
        for (const auto& e : std::filesystem::directory_iterator(dir / "c"))
            c_before += e.path().filename().string() + testutil::read_file(e.path()) + "|";
        EXPECT_NE(run(host::cmd_sys, "C: A:"), 0);
        EXPECT_EQ(out, "No room for system on destination disk\r\n");
        EXPECT_TRUE(testutil::read_file(img) == floppy_before) << "something was written to the floppy";
        std::string c_after;
        for (const auto& e : std::filesystem::directory_iterator(dir / "c"))
            c_after += e.path().filename().string() + testutil::read_file(e.path()) + "|";
        EXPECT_TRUE(c_after == c_before) << "C: changed";
    }
}

TEST_F(Commands, CopyIsByteExactBetweenDrives) {
    ASSERT_EQ(host::format_floppy(img, {}), 0);
    // The final 0x1A is the DOS end-of-file mark for text. A copy that stopped at it, dropped it
    // or added another would not match.
    const std::string text = "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n\x1a";
    const std::string big = pattern(200000, 3);
    c_file("BOOTDISK.SYS", text);
    c_file("BIG.BIN", big);
    ASSERT_EQ(host::drive('A')->make_dir({"SUB"}), 0);
    struct Case {
        std::string args, check;  // check: where the copy lands, as a DOS path
        // A reference to text or big above, which both outlive the table, so the large data is not
        // copied for each case.
        const std::string& data;
    } cases[] = {
        {"C:\\BOOTDISK.SYS A:\\CONFIG.SYS", "A:\\CONFIG.SYS", text},
        {"c:\\bootdisk.sys a:\\config.sys", "A:\\CONFIG.SYS", text},  // replaces
        {"C:\\BIG.BIN A:", "A:\\BIG.BIN", big},
        {"C:\\BIG.BIN A:\\SUB", "A:\\SUB\\BIG.BIN", big},
        {"A:\\CONFIG.SYS C:\\BACK.SYS", "C:\\BACK.SYS", text},
        {"/B C:\\BOOTDISK.SYS A:\\SUB\\AUTOEXEC.BAT /Y", "A:\\SUB\\AUTOEXEC.BAT", text},
    };
    // The cases build on one another: the second replaces the file made by the first, and a later
    // one copies that file back to C:.
    for (const Case& c : cases) {
        ASSERT_EQ(run(host::cmd_copy, c.args), 0) << c.args << out;
        EXPECT_EQ(out, "        1 file(s) copied\r\n");
        char letter;
        host::DosPath path;
        ASSERT_TRUE(host::resolve(c.check.c_str(), letter, path));
        std::string got;
        ASSERT_EQ(host::drive(letter)->read_file(path, got), 0) << c.check;
        EXPECT_TRUE(got == c.data) << c.check;
    }
    // Files on the floppy are read once more with mtools, so an error shared by the drive's own
    // reading and writing would not stay hidden.
    EXPECT_TRUE(mtype("CONFIG.SYS") == text);
    EXPECT_TRUE(mtype("SUB/BIG.BIN") == big);
    expect_fsck_clean();
}

TEST_F(Commands, CopyFailuresLeaveNoPartialDestination) {
    ASSERT_EQ(host::format_floppy(img, {}), 0);
    c_file("BOOTDISK.SYS", pattern(3000, 1));
    // More than the 1,457,664 bytes of an empty 1.44 MB floppy, so this file can never fit.
    c_file("HUGE.BIN", pattern(1500000, 2));
    ASSERT_EQ(host::drive('A')->write_file({"KEEP.TXT"}, "keep"), 0);
    ASSERT_EQ(host::drive('A')->set_attributes({"KEEP.TXT"}, host::A_RDONLY), 0);
    struct Case {
        std::string args, message;
        std::function<void()> setup;
        // Empty where there is no such file to look for, for instance when the target is KEEP.TXT,
        // which must survive.
        std::string absent;  // what must not exist on A: afterwards
    } cases[] = {
        {"C:\\NONE.SYS A:\\CONFIG.SYS", "File not found - C:\\NONE.SYS\r\n", [] {}, "CONFIG.SYS"},
        {"C:\\HUGE.BIN A:\\HUGE.BIN", "Insufficient disk space\r\n", [] {}, "HUGE.BIN"},
        {"C:\\BOOTDISK.SYS A:\\KEEP.TXT", "Access denied\r\n", [] {}, ""},
        {"C:\\BOOTDISK.SYS A:\\NODIR\\X.SYS", "Path not found\r\n", [] {}, ""},
        {"C:\\BOOTDISK.SYS C:\\BOOTDISK.SYS", "File cannot be copied onto itself\r\n", [] {}, ""},
        {"C:\\BOOTDISK.SYS Q:\\X", "Invalid drive letter\r\n", [] {}, ""},
        {"", "Required parameter missing\r\n", [] {}, ""},
        {"C:\\BOOTDISK.SYS A:\\CONFIG.SYS", "Not ready writing drive A\r\n",
         [&] { host::set_drive('A', host::make_floppy_drive(dir / "gone/floppy.img")); }, ""},
        {"C:\\BOOTDISK.SYS A:\\CONFIG.SYS", "Write fault writing drive A\r\n",
         [&] {
             // Static, because the failing drive holds just a reference and is used after this
             // lambda has returned.
             static std::unique_ptr<host::Drive> inner;
             inner = host::make_floppy_drive(img);
             host::set_drive('A', std::make_unique<FailingDrive>(*inner, 1, critical(host::C_WRITE_FAULT)));
         },
         "CONFIG.SYS"},
    };
    for (const Case& c : cases) {
        // Each case starts from the plain image drive, since a setup may have put another one in
        // its place.
        host::set_drive('A', host::make_floppy_drive(img));
        c.setup();
        EXPECT_NE(run(host::cmd_copy, c.args), 0) << c.args;
        EXPECT_EQ(out, c.message + "        0 file(s) copied\r\n") << c.args;
        // The check below must look at the real image, not through a drive that the setup made to
        // fail.
        host::set_drive('A', host::make_floppy_drive(img));
        if (!c.absent.empty()) {
            unsigned a;
            EXPECT_EQ(host::drive('A')->get_attributes({c.absent}, a), host::E_NOT_FOUND) << c.args;
        }
    }
    EXPECT_EQ(mtype("KEEP.TXT"), "keep");
    expect_fsck_clean();
}

// Faults of the disk under the FAT layer in the middle of a copy: the copy
// fails with DOS's text, nothing of the new file is left, and the volume
// is as sound as before.
TEST_F(Commands, CopyFaultPartWayOnTheDisk) {
    c_file("BOOTDISK.BAT", pattern(20000, 5));  // 40 clusters
    struct Case {
        const char* what;
        // On this disk sector 0 is the boot sector, 1 to 18 the two FATs, 19 to 32 the root
        // directory, and 33 the first data sector, cluster 2. So 33 + 20 is the 21st sector of the
        // new file, which runs from 33 to 72.
        uint32_t lba;  // sector that fails
        bool once;
        int code;
        // (2847 - 10) * 512 bytes leave 10 free clusters where the copy needs 40. The code 0 of
        // that case means that no fault is set.
        std::size_t fill;  // bytes filled first
        std::string message;
    } cases[] = {
        {"data sector", 33 + 20, false, critical(host::C_WRITE_FAULT), 0, "Write fault writing drive A"},
        {"FAT sector, once", 1, true, critical(host::C_WRITE_FAULT), 0, "Write fault writing drive A"},
        {"directory sector", 19, false, critical(host::C_WRITE_PROTECT), 0, "Write protect error writing drive A"},
        {"read-back", 33 + 5, false, critical(host::C_READ_FAULT), 0, "Read fault writing drive A"},
        {"disk full after 10 clusters", 0, false, 0, (2847 - 10) * 512, "Insufficient disk space"},
    };
    for (const Case& c : cases) {
        auto disk = std::make_shared<fat::MemoryDisk>();
        ASSERT_EQ(fat::format_volume(*disk, {}), 0);
        host::set_drive('A', std::make_unique<host::DeviceDrive>(disk));
        if (c.fill) {
            ASSERT_EQ(host::drive('A')->write_file({"FILL.BIN"}, std::string(c.fill, 'f')), 0);
        }
        const std::vector<uint8_t> before = disk->bytes();
        if (c.code && c.code != critical(host::C_READ_FAULT)) disk->fail_write(c.lba, c.code, c.once);
        // The new file's sectors have no reason to be read unless COPY reads back what it wrote,
        // so this case fails only if that happens, and the file must then be removed again.
        if (c.code == critical(host::C_READ_FAULT)) disk->fail_read(c.lba, c.code, false);
        EXPECT_NE(run(host::cmd_copy, "C:\\BOOTDISK.BAT A:\\AUTOEXEC.BAT"), 0) << c.what;
        EXPECT_EQ(out, c.message + "\r\n        0 file(s) copied\r\n") << c.what;
        // Lasting faults would otherwise hit the checks that follow.
        disk->clear_faults();
        unsigned a;
        EXPECT_EQ(host::drive('A')->get_attributes({"AUTOEXEC.BAT"}, a), host::E_NOT_FOUND) << c.what;
        // Both FATs are as they were: no cluster lost or taken.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 19 * 512, disk->bytes().begin())) << c.what;
    }
}

// The handler's retry runs the access again: after a one-shot write fault
// the file is there once, whole.
TEST_F(Commands, RetryAfterAWriteFaultWritesTheDataOnce) {
    auto disk = std::make_shared<fat::MemoryDisk>();
    ASSERT_EQ(fat::format_volume(*disk, {}), 0);
    host::set_drive('A', std::make_unique<host::DeviceDrive>(disk));
    // The handler below captures nothing, so its counter has to be static. It is set to 0 again
    // before each access.
    static int calls;
    calls = 0;
    dos::harderr([](int code, int device, const void*) {
        ++calls;
        EXPECT_EQ(code, host::C_WRITE_FAULT);
        // The low byte of the device word is the drive number, with 0 for A:.
        EXPECT_EQ(device & 0xFF, 0);
        return dos::HARDERR_RETRY;
    });
    const std::string data = pattern(5000, 8);
    // One sector of each kind: the first FAT, the root directory, and the fourth data sector. From
    // the second round on the file already exists, so the retry is also tried on a replacement.
    for (uint32_t lba : {1u, 19u, 33u + 3}) {
        disk->fail_write(lba, critical(host::C_WRITE_FAULT), true);
        calls = 0;
        // The whole write is run again after the handler asks for a retry, so the function passed
        // in must be able to start over. As the fault strikes once, the second run succeeds and
        // the handler is called exactly once.
        EXPECT_EQ(host::access('A', [&] { return host::drive('A')->write_file({"CONFIG.SYS"}, data); }), 0);
        EXPECT_EQ(calls, 1) << lba;
        std::vector<host::DirEntry> entries;
        ASSERT_EQ(host::drive('A')->list({}, entries), 0);
        EXPECT_EQ(entries.size(), 1u) << lba;
        std::string got;
        ASSERT_EQ(host::drive('A')->read_file({"CONFIG.SYS"}, got), 0);
        EXPECT_TRUE(got == data);
        fat::FatVolume v(*disk);
        ASSERT_EQ(v.mount(), 0);
        // 5000 bytes take 10 clusters, leaving 2837 of 2847. Clusters kept from the failed attempt
        // or from the replaced file would make the free space smaller.
        EXPECT_EQ(v.free_bytes(), (2847ul - 10) * 512) << lba;
    }
    // The handler stays installed beyond this function unless it is taken out, and would then
    // answer the errors of later tests.
    dos::harderr(nullptr);
}

TEST_F(Commands, Mode) {
    struct Case {
        std::string args;
        int result;
        std::string out;
    } cases[] = {{"80", 0, ""}, {"co80", 0, ""}, {"40", 1, "Invalid parameter\r\n"}, {"", 1, "Invalid parameter\r\n"}};
    for (const Case& c : cases) {
        EXPECT_EQ(run(host::cmd_mode, c.args), c.result) << c.args;
        EXPECT_EQ(out, c.out) << c.args;  // the console is captured, not a terminal: no reset sequence
    }
}

TEST_F(Commands, InterpreterRunsTheBuiltins) {
    c_file("BOOTDISK.SYS", "FILES=30\r\n");
    c_file("KERNEL.SYS", pattern(3000, 1));
    input = "\nN\n";
    // The address of the fixture's string is passed, not its text, so the string has to stay in
    // place while the commands read their answers from it.
    host::script_console_input(&input);
    ASSERT_EQ(host::run_builtin("FORMAT A: /B /V:QUILLBOOT "), 0);
    ASSERT_EQ(host::run_builtin("sys c: a:"), 0);
    // FORMAT and SYS have printed by now. Emptying the buffer lets the check below prove that the
    // redirection to NUL swallowed COPY's own message.
    out.clear();
    ASSERT_EQ(host::run_builtin("COPY C:\\BOOTDISK.SYS A:\\CONFIG.SYS > NUL"), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(mtype("CONFIG.SYS"), "FILES=30\r\n");
    expect_fsck_clean();
}

}  // namespace
