// The Windows system layer on its own: UTF-8 names at the wide calls, the
// drive locks, positional reads and writes, folder listings, the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/os/win32/win32.h"

namespace {

// UTF-8 bytes spelled out, with one character of two bytes and one of three, so that a layer
// taking bytes for characters would miss the folder. The path is relative, so the folder appears
// in the current directory.
const std::string dir = "os-test-J\xC3\xB6rg \xE2\x82\xAC";  // "os-test-Jörg €"

// Gives each test an empty folder of its own and leaves no lock behind, so tests may end while
// still holding a drive.
class Os : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // Clears what a broken-off run left, since making the folder must succeed. A folder that
        // isn't there is no error here.
        std::filesystem::remove_all(os::win32::widen(dir), ec);
        ASSERT_EQ(os::make_folder(dir), 0);
    }
    void TearDown() override {
        // Locks go first: a held file can't be deleted and a held folder can't be moved, so the
        // removal would fail with them in place.
        os::release_drive_locks();
        std::error_code ec;
        std::filesystem::remove_all(os::win32::widen(dir), ec);
    }
    // Reads at most 256 bytes, enough for the short texts used here. A failed open comes back as
    // text, so it shows up in the caller's comparison.
    static std::string read_whole(const std::string& path) {
        os::File f = os::NO_FILE;
        if (os::open(path, os::READ, f)) return "(cannot open)";
        char buf[256];
        std::size_t got = 0;
        os::read(f, buf, sizeof buf, got);
        os::close(f);
        return std::string(buf, got);
    }
};

TEST_F(Os, NonAsciiNamesReachTheSystemWhole) {
    // The round trip alone could hide two mistakes that cancel out, so the folder is also looked
    // up below by a wide literal that never passed through widen.
    EXPECT_EQ(os::win32::narrow(os::win32::widen(dir)), dir);
    os::Info info;
    ASSERT_EQ(os::stat(dir, info), 0);
    EXPECT_EQ(info.kind, os::Kind::Folder);
    // The wide name on disk is the one meant.
    EXPECT_NE(GetFileAttributesW(L"os-test-J\u00f6rg \u20ac"), INVALID_FILE_ATTRIBUTES);

    // The literal is split because e is a hex digit and would otherwise be read as part of the
    // \x9F escape.
    std::string file = dir +
                       "/Gr\xC3\xBC\xC3\x9F"
                       "e.txt";
    os::File f = os::NO_FILE;
    ASSERT_EQ(os::open(file, os::WRITE | os::CREATE | os::EXCLUSIVE, f), 0);
    EXPECT_EQ(os::write(f, "hello", 5), 0);
    EXPECT_EQ(os::close(f), 0);
    EXPECT_EQ(read_whole(file), "hello");
    // EXCLUSIVE must refuse a name that exists, even though this same test made the file.
    EXPECT_EQ(os::open(file, os::WRITE | os::CREATE | os::EXCLUSIVE, f), EEXIST);
    bool listed = false;
    // Lists through the standard library rather than os::list_folder, so the name is checked by
    // other means than the layer under test.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(os::win32::widen(dir))))
        listed = listed || os::win32::narrow(e.path().filename().native()) ==
                               "Gr\xC3\xBC\xC3\x9F"
                               "e.txt";
    EXPECT_TRUE(listed);
    EXPECT_EQ(os::rename(file, dir + "/b.txt"), 0);
    EXPECT_EQ(os::remove(dir + "/b.txt"), 0);
    EXPECT_EQ(os::stat(file, info), ENOENT);
    // Windows reports a missing parent folder with a different error from a missing file; both
    // must arrive as ENOENT.
    EXPECT_EQ(os::stat(dir + "/no/such", info), ENOENT);
}

TEST_F(Os, AFolderListsItsNamesAndKinds) {
    const std::string file =
        "Gr\xC3\xBC\xC3\x9F"
        "e.txt";
    os::File f = os::NO_FILE;
    ASSERT_EQ(os::open(dir + "/" + file, os::WRITE | os::CREATE | os::EXCLUSIVE, f), 0);
    os::close(f);
    ASSERT_EQ(os::make_folder(dir + "/SUB"), 0);
    std::vector<std::string> got;
    ASSERT_EQ(os::list_folder(dir,
                              [&](const char* name, bool link, bool folder) {
                                  got.push_back(std::string(name) + (link ? " link" : "") + (folder ? " folder" : ""));
                              }),
              0);
    // Sorted because the listing promises no order. The exact comparison also shows that "." and
    // ".." aren't reported.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{file, "SUB folder"}));
    EXPECT_EQ(os::list_folder(dir + "/none", [](const char*, bool, bool) {}), ENOENT);
}

TEST_F(Os, FileOnlyRefusesAFolder) {
    os::File f = os::NO_FILE;
    EXPECT_EQ(os::open(dir, os::READ | os::FILE_ONLY, f), ENODEV);
}

TEST_F(Os, PositionalReadsAndWrites) {
    std::string file = dir + "/disk.img";
    os::File f = os::NO_FILE;
    ASSERT_EQ(os::open(file, os::READ_WRITE | os::CREATE, f), 0);
    // The file grows from 0 to 4096 bytes, and the part not written must read back as zeros.
    EXPECT_EQ(os::resize(f, 4096), 0);
    EXPECT_EQ(os::write_at(f, 1000, "abc", 3), 0);
    char buf[16] = {};
    std::size_t got = 0;
    // Starts one byte before the write at 1000 and ends one after it, so an offset wrong by one
    // shows up. The expected string needs its length of 5, as it begins with a zero byte.
    EXPECT_EQ(os::read_at(f, 999, buf, 5, got), 0);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::string(buf, 5), std::string("\0abc\0", 5));
    // Only 4096 - 4094 = 2 bytes are left. A short read is a success, and got tells how much came.
    EXPECT_EQ(os::read_at(f, 4094, buf, 10, got), 0);  // stops at the end
    EXPECT_EQ(got, 2u);
    os::Info info;
    EXPECT_EQ(os::stat(f, info), 0);
    EXPECT_EQ(info.size, 4096u);
    EXPECT_EQ(os::sync(f), 0);
    EXPECT_EQ(os::close(f), 0);
}

TEST_F(Os, AHeldImageIsRefusedToASecondHolderAndServesTheRun) {
    std::string file = dir + "/pc.img";
    os::File f = os::NO_FILE;
    ASSERT_EQ(os::open(file, os::READ_WRITE | os::CREATE, f), 0);
    os::close(f);
    int err = 0;
    ASSERT_EQ(os::lock_drive(file, false, err), os::LockResult::Held);
    // Another writer (any program, this one's own plain handles too) is refused.
    HANDLE other = CreateFileW(os::win32::system_path(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    // The holder's own second request is refused as well; a lock isn't counted or shared within
    // the run.
    EXPECT_EQ(os::lock_drive(file, false, err), os::LockResult::InUse);
    // The run itself reads and writes it.
    ASSERT_EQ(os::open(file, os::READ_WRITE, f), 0);
    EXPECT_EQ(os::write_at(f, 0, "x", 1), 0);
    os::close(f);
    os::release_drive_locks();
    // Holding it again proves that the release let go; TearDown drops this last lock.
    EXPECT_EQ(os::lock_drive(file, false, err), os::LockResult::Held);
}

TEST_F(Os, AFileMadeToBeHeldGoesAgainWhenLeftEmpty) {
    std::string file = dir + "/floppy.img";
    int err = 0;
    // With true the missing file is made and held in one call; the fixture's folder is new, so
    // nothing stood at this name.
    ASSERT_EQ(os::lock_drive(file, true, err), os::LockResult::Held);
    os::Info info;
    EXPECT_EQ(os::stat(file, info), 0);
    // No other program takes it away or puts another at its name meanwhile.
    EXPECT_FALSE(DeleteFileW(os::win32::system_path(file).c_str()));
    // The release removes the file because it was made for the lock and is still 0 bytes long.
    os::release_drive_locks();
    EXPECT_EQ(os::stat(file, info), ENOENT);

    // One the run wrote stays.
    ASSERT_EQ(os::lock_drive(file, true, err), os::LockResult::Held);
    os::File f = os::NO_FILE;
    ASSERT_EQ(os::open(file, os::READ_WRITE, f), 0);
    // One byte is enough to make the file count as used, so the release below must leave it in
    // place.
    EXPECT_EQ(os::write_at(f, 0, "x", 1), 0);
    os::close(f);
    os::release_drive_locks();
    EXPECT_EQ(read_whole(file), "x");
}

TEST_F(Os, AHeldFolderIsRefusedToASecondHolder) {
    int err = 0;
    ASSERT_EQ(os::lock_drive(dir, false, err), os::LockResult::Held);
    // A trailing slash names the same folder, so it mustn't slip past the lock as a different one.
    EXPECT_EQ(os::lock_drive(dir + "/", false, err), os::LockResult::InUse);
    os::release_drive_locks();
    EXPECT_EQ(os::lock_drive(dir, false, err), os::LockResult::Held);
}

// Moved aside with another put at its name, a held folder would lead the
// run's names into that other folder.
TEST_F(Os, AHeldFolderCannotBeMovedAsideButItsFilesServeTheRun) {
    const std::wstring here = os::win32::system_path(dir);
    // The second name lies beside the fixture's folder, where TearDown doesn't clean up. Hence the
    // removal before the test and the move back at its end.
    const std::wstring aside = here + L"-aside";
    std::error_code ec;
    std::filesystem::remove_all(aside, ec);  // a failed run's
    int err = 0;
    ASSERT_EQ(os::lock_drive(dir, false, err), os::LockResult::Held);
    EXPECT_FALSE(MoveFileW(here.c_str(), aside.c_str()));
    // Has to be read straight after the refused move, before another system call replaces the
    // code. A sharing violation shows that the lock stopped the move, not a missing folder or a
    // bad path.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    os::File f = os::NO_FILE;
    ASSERT_EQ(os::open(dir + "/BOOTDISK.$$$", os::WRITE | os::CREATE | os::EXCLUSIVE, f), 0);
    EXPECT_EQ(os::write(f, "x", 1), 0);
    os::close(f);
    // The lock covers the folder's own name only: files inside can still be made, renamed and
    // removed.
    EXPECT_EQ(os::rename(dir + "/BOOTDISK.$$$", dir + "/BOOTDISK.SYS"), 0);
    EXPECT_EQ(read_whole(dir + "/BOOTDISK.SYS"), "x");
    EXPECT_EQ(os::remove(dir + "/BOOTDISK.SYS"), 0);
    os::release_drive_locks();
    // The same move now works, so the refusal above was due to the lock. It must succeed before
    // the folder can be moved back.
    ASSERT_TRUE(MoveFileW(here.c_str(), aside.c_str()));
    EXPECT_TRUE(MoveFileW(aside.c_str(), here.c_str()));
}

TEST(OsEnvironment, ValuesComeAsUtf8) {
    // Set through the system and not the C run time, whose own copy of the environment doesn't
    // follow this call. os::getenv therefore has to ask the system itself.
    SetEnvironmentVariableW(L"QB_OS_TEST", L"C:\\Users\\J\u00f6rg\\Retro PC");
    const char* v = os::getenv("QB_OS_TEST");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "C:\\Users\\J\xC3\xB6rg\\Retro PC");
    // A null value deletes the variable, and the next lookup must give null rather than an empty
    // string.
    SetEnvironmentVariableW(L"QB_OS_TEST", nullptr);
    EXPECT_EQ(os::getenv("QB_OS_TEST"), nullptr);
    EXPECT_EQ(os::command_interpreter(), nullptr);  // COMSPEC is never obeyed here
}

TEST(OsClock, LocalTimeIsADate) {
    os::Time t = os::local_time();
    // The bounds catch fields passed on in the style of the C tm structure, where years count from
    // 1900 and January is month 0.
    EXPECT_GE(t.year, 2000);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_LE(t.second, 59);
    EXPECT_LT(t.hundredths, 100);
}

}  // namespace
