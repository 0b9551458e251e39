// The catalogue's names against the texts they stand for: a name on the
// wrong number would show another text at that step of the run.
#include <gtest/gtest.h>

#include <string>

#include "platform/answers.h"
#include "platform/critical.h"
#include "run/messages.h"

namespace {

// One row ties a catalogue index to the opening of its text. Only the opening is compared, so
// later wording can change without touching the table, but leading line feeds and a raw %s count
// as part of it, since nothing is formatted here.
struct NamedText {
    int entry;
    const char* starts;  // the text's beginning
};

// Where a block has both a _FIRST and a _LAST name, each end has its own row: a text slipped in
// between without renumbering leaves the first row passing and the last one failing.
const NamedText named_texts[] = {
    {msg::WARNING_FIRST, "If you choose to continue"},
    {msg::WARNING_LAST, "Do you wish to continue?"},
    {msg::USAGE_FIRST, "Usage:"},
    {msg::PRESS_ANY_KEY, "Press any key to exit"},
    {msg::TITLE_COMPANY, "Quillmere Entertainment Co."},
    {msg::TITLE_UTILITY, "Quillmere Boot Disk Utility"},
    {msg::TITLE_MADE_BY, "Made by"},
    {msg::MAKE_A_BOOT_DISK, "\nDo you want to make a boot disk"},
    {msg::CANT_WRITE_BOOT_FILES, "\nCouldn't write the boot files"},
    {msg::CANT_CLEAN_BOOT_FILES, "\nCouldn't clean up the boot files"},
    {msg::CANT_OPEN_NEW_CONFIG, "Couldn't open BOOTDSK.SYS"},
    {msg::CANT_OPEN_NEW_AUTO, "Couldn't open BOOTDSK.BAT"},
    {msg::SCANNING, "\n\n\nScanning CONFIG.SYS"},
    {msg::FORMATTING, "\r\nFormatting Boot Disk"},
    {msg::CANT_RUN_FORMAT, "%s was unable to run the format program"},
    {msg::FORMAT_MISSING, "have been erased"},
    {msg::SEE_DOCUMENTATION, "documentation that came with your game for more"},
    {msg::CLEANING_UP, "Cleaning up boot files"},
    {msg::COPYING, "Copying boot files"},
    {msg::FAILURE_FIRST, "\n%s was unable to properly make a boot disk"},
    {msg::FAILURE_LAST, "then run %s again"},
    {msg::FINISHED_FIRST, "\nThe Disk in drive A: is ready"},
    {msg::FINISHED_LAST, "To restart your computer:"},
    {msg::WIN95_RESTART_FIRST, "1. Exit this program"},
    {msg::WIN95_RESTART_LAST, "3. Check the"},
    {msg::DRIVERS_NOTE_FIRST, "This program has attempted"},
    {msg::DRIVERS_NOTE_LAST, "\r\n\n\n"},
    {msg::NO_CDROM_EXTENSIONS, "Could not find MSCDEX"},
    {msg::NO_MOUSE_DRIVER, "Could not locate mouse driver"},
    {msg::INTRO_FIRST, "This program creates a floppy disk"},
    {msg::INTRO_LAST, "files will be placed on your new"},
    {msg::FORMAT_NOTE_FIRST, "%s \nwill now use the FORMAT command"},
    {msg::FORMAT_NOTE_LAST, "Please press any key to continue"},
    {msg::RESET_FIRST, "Press the CTRL, ALT, and DEL keys"},
    {msg::RESET_LAST, "Press the Reset button"},
    {msg::MEMORY_ERROR, "\nMemory Error!"},
    {msg::NO_CONFIG_FILES_FIRST, "\nNo configuration files were found"},
    {msg::NO_CONFIG_FILES_LAST, "documentation that came with your game for further"},
};

TEST(Catalogue, NamesStandForTheirTexts) {
    for (const NamedText& t : named_texts) {
        // The index must lie in 0 to RSC_COUNT - 1 before it is used; a failed ASSERT ends the
        // whole test, so later rows go unchecked.
        ASSERT_GE(t.entry, 0);
        ASSERT_LT(t.entry, RSC_COUNT);
        // Building a std::string from a null pointer is undefined, so this has to come first.
        ASSERT_NE(rsc_str[t.entry], nullptr) << t.entry;
        // EXPECT lets the loop go on, so one run reports each misplaced name along with the text
        // found there.
        EXPECT_TRUE(std::string(rsc_str[t.entry]).starts_with(t.starts)) << t.entry << ": " << rsc_str[t.entry];
    }
}

// These texts are compared whole, unlike the catalogue's, so any change of wording must be made
// here too.
TEST(CriticalTexts, NamesStandForTheirTexts) {
    EXPECT_STREQ(err_msg[ERR_SECTOR_NOT_FOUND], "Sector not found");
    EXPECT_STREQ(err_msg[ERR_GENERAL_FAILURE], "General Failure - disk not formatted?");
    EXPECT_STREQ(err_msg[ERR_NOT_DISK_IO], "Device Error!");
    EXPECT_STREQ(err_msg[ERR_ANSWER_LINE], "[T]ry again  [Q]uit");
    // The length comes from sizeof, so the array must hold exactly these five letters; a
    // terminating null would make six characters and fail.
    EXPECT_EQ(std::string(answer_letters, sizeof answer_letters), "YNQTC");
    // Given YNQTC, the three names must be 0, 2 and 3.
    EXPECT_EQ(answer_letters[ANSWER_YES], 'Y');
    EXPECT_EQ(answer_letters[ANSWER_QUIT], 'Q');
    EXPECT_EQ(answer_letters[ANSWER_TRY_AGAIN], 'T');
}

}  // namespace
