// Text streams, names and paths on a folder drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "testutil.h"

namespace {

// Each test gets a temporary folder of its own as drive C:. TearDown runs before the member c is
// destroyed, so the folder still exists when the drives are reset.
struct DriveC : ::testing::Test {
    testutil::TempDir c;
    void SetUp() override { host::set_drive('C', host::make_folder_drive(c.path())); }
    void TearDown() override { host::reset_drives(); }

    // Gives the file as the pieces fgets returns, at most size - 1 characters each. A file that
    // does not open gives the one piece "<no stream>", which keeps it apart from an empty file and
    // its empty list. size must not exceed the 256 bytes of buf.
    std::vector<std::string> read_pieces(const char* name, int size = 128) {
        std::vector<std::string> out;
        dos::FILE* f = dos::fopen(name, "rt");
        if (!f) return {"<no stream>"};
        char buf[256];
        while (dos::fgets(buf, size, f)) out.push_back(buf);
        dos::fclose(f);
        return out;
    }
};

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> pieces;
};

TEST_F(DriveC, TextModeReading) {
    const std::string long_line(200, 'X');
    // A line feed counts towards the 127 characters: 200 letters come as 127 and then 73 with the
    // line feed, while exactly 127 letters leave the line feed as a piece of its own. Ctrl-Z ends
    // the text even in the middle of a line.
    const ReadCase cases[] = {
        {"crlf and ctrl-z", std::string("A\r\nB\x1a") + "C\r\n", {"A\n", "B"}},
        {"empty file", "", {}},
        {"last line without line feed", "ONE\r\nTWO", {"ONE\n", "TWO"}},
        {"lone carriage returns dropped", "A\rB\r\n", {"AB\n"}},
        {"ctrl-z first", std::string("\x1a") + "A\r\n", {}},
        {"long line in pieces of 127", long_line + "\r\n", {long_line.substr(0, 127), long_line.substr(127) + "\n"}},
        {"127 characters and a line feed", std::string(127, 'Y') + "\n", {std::string(127, 'Y'), "\n"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        testutil::write_file(c / "T.TXT", tc.bytes);
        EXPECT_EQ(read_pieces("C:\\T.TXT"), tc.pieces);
    }
}

// Past the 4 KB read buffer: a CR LF pair split by it, a buffer of nothing
// but carriage returns, a Ctrl-Z in a later buffer.
TEST_F(DriveC, TextModeReadingAcrossBuffers) {
    // What a text stream gives as pieces of at most 127 characters.
    auto pieces_of = [](const std::string& text) {
        std::vector<std::string> out;
        std::string piece;
        for (char ch : text) {
            piece += ch;
            // A piece ends after a line feed or at 127 characters, whichever comes first. clear()
            // is needed after the move, which leaves piece in an unspecified state.
            if (ch == '\n' || piece.size() == 127) out.push_back(std::move(piece)), piece.clear();
        }
        if (!piece.empty()) out.push_back(piece);
        return out;
    };
    std::string lines;
    // The 60 lines are 7 to 67 characters long and come to 2240 bytes. Written twice, they put the
    // Ctrl-Z at offset 4480, past the first 4096 bytes.
    for (int i = 0; i < 60; ++i) lines += "LINE " + std::to_string(i) + std::string(i, '.') + "\n";
    // After 4095 letters the carriage return is the last byte of the first 4096 and its line feed
    // the first of the next. The pieces are 32 of 127 letters, one of 31 letters with the line
    // feed, and "B". The 9000 carriage returns fill two buffers without yielding a character,
    // which must not pass for the end of the file.
    const ReadCase cases[] = {
        {"cr lf split by the buffer", std::string(4095, 'A') + "\r\nB", pieces_of(std::string(4095, 'A') + "\nB")},
        {"a buffer of carriage returns", std::string(9000, '\r') + "A\r\nB\r\n", {"A\n", "B\n"}},
        {"ctrl-z in a later buffer", lines + lines + "\x1a" + "AFTER\n", pieces_of(lines + lines)},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        testutil::write_file(c / "T.TXT", tc.bytes);
        EXPECT_EQ(read_pieces("C:\\T.TXT"), tc.pieces);
    }
}

TEST_F(DriveC, RewindStartsOverAndStillStopsAtCtrlZ) {
    testutil::write_file(c / "T.TXT", std::string("A\r\n\x1a") + "B\r\n");
    dos::FILE* f = dos::fopen("C:\\T.TXT", "rt");
    ASSERT_NE(f, nullptr);
    char buf[128];
    // The null in each round comes from the Ctrl-Z, with "B" still behind it. The second round
    // shows that rewind undoes this end and that the Ctrl-Z then ends the text again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(dos::fgets(buf, 128, f), nullptr);
        EXPECT_STREQ(buf, "A\n");
        EXPECT_EQ(dos::fgets(buf, 128, f), nullptr);
        dos::rewind(f);
    }
    dos::fclose(f);
}

// A drive C: over the folder whose readers count the reads that reach it.
class CountingDrive : public host::Drive {
public:
    explicit CountingDrive(std::unique_ptr<host::Drive> inner) : inner_(std::move(inner)) {}
    int open_file(const host::DosPath& p, std::unique_ptr<host::Reader>& reader) override {
        std::unique_ptr<host::Reader> inner;
        if (int r = inner_->open_file(p, inner)) return r;
        reader = std::make_unique<Counted>(std::move(inner), reads);
        return 0;
    }
    int read_file(const host::DosPath& p, std::string& d) override { return inner_->read_file(p, d); }
    int write_file(const host::DosPath& p, const std::string& d) override { return inner_->write_file(p, d); }
    int remove_file(const host::DosPath& p) override { return inner_->remove_file(p); }
    int get_attributes(const host::DosPath& p, unsigned& a) override { return inner_->get_attributes(p, a); }
    int set_attributes(const host::DosPath& p, unsigned a) override { return inner_->set_attributes(p, a); }
    int make_dir(const host::DosPath& p) override { return inner_->make_dir(p); }
    int list(const host::DosPath& p, std::vector<host::DirEntry>& e) override { return inner_->list(p, e); }
    void forget_names() override { inner_->forget_names(); }
    int reads = 0;  // reads and rewinds

private:
    struct Counted : host::Reader {
        Counted(std::unique_ptr<host::Reader> r, int& n) : inner(std::move(r)), count(n) {}
        long read(char* buf, std::size_t n) override { return ++count, inner->read(buf, n); }
        int rewind() override { return ++count, inner->rewind(); }
        std::unique_ptr<host::Reader> inner;
        // Refers to the drive's own counter, so the drive has to outlive the readers it has
        // opened.
        int& count;
    };
    std::unique_ptr<host::Drive> inner_;
};

// A rewound stream gives the same text again, from a line part-way or from
// its end; a file one buffer holds is not read from the drive again.
TEST_F(DriveC, RewindGivesTheSameTextAgain) {
    std::string big;
    // The 600 lines make 5890 bytes, more than the 4096 of one buffer.
    for (int i = 0; i < 600; ++i) big += "LINE " + std::to_string(i) + "\r\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* mode;
        bool read_again;  // whether a rewind reads the file again
    } cases[] = {
        {"small text", "A\r\nB\r\nC", "rt", false},
        {"ctrl-z in the first buffer", std::string("A\r\n\x1a") + "B\r\n", "rt", false},
        {"binary", std::string("A\r\n\x1a") + "B", "rb", false},
        {"empty", "", "rt", false},
        {"more than a buffer", big, "rt", true},
        {"a buffer of carriage returns first", std::string(5000, '\r') + "A\r\n", "rt", true},
    };
    // set_drive takes the ownership; the plain pointer stays usable for reading the count until C:
    // is set again or reset in TearDown.
    auto* counting = new CountingDrive(host::make_folder_drive(c.path()));
    host::set_drive('C', std::unique_ptr<host::Drive>(counting));
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        testutil::write_file(c / "T.TXT", tc.bytes);
        // T.TXT was written without going through the drive, so the drive has to forget what it
        // kept before the file is opened.
        host::forget_drive_names();
        dos::FILE* f = dos::fopen("C:\\T.TXT", tc.mode);
        ASSERT_NE(f, nullptr);
        auto rest = [&] {
            std::string out;
            char buf[128];
            while (dos::fgets(buf, sizeof buf, f)) out += buf;
            return out;
        };
        const std::string all = rest();
        // With 0 the stream is rewound from its end; with 1 it is then read for one piece and
        // rewound again part-way, and that piece is dropped from got. The count is noted after the
        // first rewind, so it shows what reading from there on costs: nothing for a file held in
        // one buffer, at least one call for the others.
        for (int stop_after : {0, 1}) {
            dos::rewind(f);
            int before = counting->reads;
            char buf[128];
            std::string got;
            for (int i = 0; i < stop_after && dos::fgets(buf, sizeof buf, f); ++i) got += buf;
            if (stop_after) dos::rewind(f), got.clear();
            got += rest();
            EXPECT_EQ(got, all) << stop_after;
            EXPECT_EQ(counting->reads > before, tc.read_again) << stop_after;
        }
        dos::fclose(f);
    }
}

// What the program writes, and what another program's command changed,
// is read at the next rewind of a stream that held the whole file.
TEST_F(DriveC, RewindAfterAChangeReadsTheNewText) {
    testutil::write_file(c / "T.TXT", "OLD\r\n");
    dos::FILE* f = dos::fopen("C:\\T.TXT", "rt");
    ASSERT_NE(f, nullptr);
    char buf[128];
    ASSERT_NE(dos::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_EQ(dos::fgets(buf, sizeof buf, f), nullptr);
    dos::rewind(f);  // replayed from the buffer
    ASSERT_NE(dos::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "OLD\n");
    // The second stream writes the same file while f is still open. The text takes 5002 bytes with
    // its CR LF. No forget_drive_names is called before the rewind, as this change is made through
    // the drive itself.
    dos::FILE* w = dos::fopen("C:\\T.TXT", "wt");
    ASSERT_NE(w, nullptr);
    // Longer than a read buffer: all of it is read.
    const std::string longer(5000, 'N');
    dos::fputs((longer + "\n").c_str(), w);
    ASSERT_EQ(dos::fclose(w), 0);
    dos::rewind(f);
    std::string got;
    while (dos::fgets(buf, sizeof buf, f)) got += buf;
    EXPECT_EQ(got, longer + "\n");
    // Behind the drive's back, then a command of another program.
    testutil::write_file(c / "T.TXT", "FROM OUTSIDE, LONGER STILL\r\n");
    host::forget_drive_names();
    dos::rewind(f);
    ASSERT_NE(dos::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "FROM OUTSIDE, LONGER STILL\n");
    dos::fclose(f);
}

TEST_F(DriveC, BinaryReadKeepsEveryByte) {
    testutil::write_file(c / "B.BIN", std::string("A\r\n\x1a") + "B");
    dos::FILE* f = dos::fopen("C:\\B.BIN", "rb");
    ASSERT_NE(f, nullptr);
    char buf[128];
    ASSERT_NE(dos::fgets(buf, 128, f), nullptr);
    EXPECT_STREQ(buf, "A\r\n");
    dos::fclose(f);
}

// Text mode writes each line feed as CR LF, whether it comes from fputs or fprintf, and adds
// nothing after a last line without one. The name is given in lower case and the file is made in
// upper case.
TEST_F(DriveC, TextModeWritingAndUpperCaseNames) {
    dos::FILE* f = dos::fopen("C:\\bootdisk.sys", "wt");
    ASSERT_NE(f, nullptr);
    dos::fputs("FILES=40\n", f);
    dos::fprintf(f, "%s=%d\n", "BUFFERS", 40);
    dos::fputs("NO LINE FEED", f);
    EXPECT_EQ(dos::fclose(f), 0);
    EXPECT_EQ(testutil::read_file(c / "BOOTDISK.SYS"), "FILES=40\r\nBUFFERS=40\r\nNO LINE FEED");
    // "wt" empties an existing file.
    f = dos::fopen("C:\\BOOTDISK.SYS", "wt");
    dos::fclose(f);
    EXPECT_EQ(testutil::read_file(c / "BOOTDISK.SYS"), "");
}

TEST_F(DriveC, NamesResolveAsOnDos) {
    testutil::write_file(c / "config.sys", "LOWER\r\n");
    testutil::write_file(c / "Dos/Mouse.Com", "M\r\n");
    // The host files keep their own spelling and are found in any other. A path without a drive or
    // without a leading backslash starts at the root of C: here, ".." at the root stays there, and
    // a slash works as a backslash.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\CONFIG.SYS", "LOWER\n"},
        {"C:\\config.SYS", "LOWER\n"},
        {"C:config.sys", "LOWER\n"},
        {"\\CONFIG.SYS", "LOWER\n"},
        {"C:\\..\\..\\CONFIG.SYS", "LOWER\n"},
        {"c:/dos/mouse.com", "M\n"},
        {"C:\\DOS\\..\\DOS\\.\\MOUSE.COM", "M\n"},
    };
    for (const auto& [name, first] : cases) {
        SCOPED_TRACE(name);
        auto pieces = read_pieces(name);
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces[0], first);
    }
    EXPECT_EQ(dos::fopen("C:\\NOFILE.SYS", "rt"), nullptr);
    EXPECT_EQ(dos::fopen("C:\\NODIR\\X.SYS", "wt"), nullptr);
}

TEST_F(DriveC, AttributesAndRemove) {
    testutil::write_file(c / "A.TXT", "x");
    unsigned attr = 0;
    EXPECT_EQ(dos::_dos_getfileattr("C:\\A.TXT", &attr), 0);
    EXPECT_NE(dos::_dos_getfileattr("C:\\B.TXT", &attr), 0);
    EXPECT_EQ(dos::remove("C:\\A.TXT"), 0);
    EXPECT_FALSE(testutil::exists(c / "A.TXT"));
    EXPECT_NE(dos::remove("C:\\A.TXT"), 0);
}

// A file written again holds the new text only, whatever it held before.
TEST_F(DriveC, RewrittenFileHoldsOnlyTheNewText) {
    // A long text followed by a short one would show a tail left behind, and the row with an empty
    // new text shows that writing nothing still empties the file. "wb" keeps the bytes as given,
    // so they compare directly.
    const std::pair<std::string, std::string> cases[] = {
        {"a longer old text\r\n", "short"}, {"old", "a longer new text"}, {"old", ""}, {"", "new"}};
    for (const auto& [old_text, new_text] : cases) {
        SCOPED_TRACE(old_text + " -> " + new_text);
        testutil::write_file(c / "W.TXT", old_text);
        dos::FILE* f = dos::fopen("C:\\W.TXT", "wb");
        ASSERT_NE(f, nullptr);
        dos::fputs(new_text.c_str(), f);
        ASSERT_EQ(dos::fclose(f), 0);
        EXPECT_EQ(testutil::read_file(c / "W.TXT"), new_text);
    }
}

// A listing comes from the names kept for the run: upper-case and sorted,
// folders marked, files with their sizes, new files included.
TEST_F(DriveC, ListingGivesNamesKindsAndSizes) {
    testutil::write_file(c / "config.sys", "12345");
    testutil::write_file(c / "Games/Doom.exe", "x");
    ASSERT_EQ(::symlink((c / "Games").c_str(), (c / "Play").c_str()), 0);
    host::Drive* d = host::drive('C');
    ASSERT_EQ(d->write_file({"NEW.TXT"}, "abc"), 0);
    // Puts the result code first and then the entries in the order given, such as "0
    // CONFIG.SYS:5". The rows that fail expect the code alone, so no entry may be left in the
    // list.
    auto listed = [&](const host::DosPath& dir) {
        std::vector<host::DirEntry> entries;
        int r = d->list(dir, entries);
        std::string out = std::to_string(r);
        for (const auto& e : entries)
            out += " " + e.name + ((e.attributes & host::A_DIR) ? "/" : ":" + std::to_string(e.size));
        return out;
    };
    EXPECT_EQ(listed({}), "0 CONFIG.SYS:5 GAMES/ NEW.TXT:3 PLAY/");
    EXPECT_EQ(listed({"GAMES"}), "0 ./ ../ DOOM.EXE:1");
    EXPECT_EQ(listed({"PLAY"}), "0 ./ ../ DOOM.EXE:1");
    EXPECT_EQ(listed({"CONFIG.SYS"}), std::to_string(host::E_PATH_NOT_FOUND));
    EXPECT_EQ(listed({"NODIR"}), std::to_string(host::E_PATH_NOT_FOUND));
}

TEST_F(DriveC, RenameReplacesNothingElse) {
    testutil::write_file(c / "A.TMP", "new");
    EXPECT_EQ(dos::rename("C:\\A.TMP", "C:\\A.SYS"), 0);
    EXPECT_EQ(testutil::read_file(c / "A.SYS"), "new");
    EXPECT_FALSE(testutil::exists(c / "A.TMP"));
    EXPECT_NE(dos::rename("C:\\", "C:\\ROOT.TMP"), 0);  // the drive's own folder
    EXPECT_TRUE(testutil::exists(c / "A.SYS"));
}

// The link sits on the drive but its target does not. Opening for writing and removing are both
// refused, and the last check reads the target itself to show that its bytes are unchanged.
TEST_F(DriveC, LinkOutsideTheDriveIsReadButNeverWritten) {
    testutil::TempDir outside;
    testutil::write_file(outside / "USER.TXT", "keep\r\n");
    ASSERT_EQ(::symlink((outside / "USER.TXT").c_str(), (c / "BOOTDISK.SYS").c_str()), 0);
    EXPECT_EQ(read_pieces("C:\\BOOTDISK.SYS"), std::vector<std::string>{"keep\n"});
    EXPECT_EQ(dos::fopen("C:\\BOOTDISK.SYS", "wt"), nullptr);
    EXPECT_NE(dos::remove("C:\\BOOTDISK.SYS"), 0);
    EXPECT_EQ(testutil::read_file(outside / "USER.TXT"), "keep\r\n");
}

// A folder's names are read once and kept for the run: what the drive itself
// changes must show at once, what another program changes once the names
// are forgotten, and a path through a link is still checked.
struct NameCase {
    const char* name;
    // A plain function pointer, so the lambdas can capture nothing and get both folders as
    // arguments. They return void, which ASSERT_ needs: a failed one leaves that case, and the
    // loop goes on with the next.
    void (*steps)(const testutil::TempDir& c, const testutil::TempDir& outside);
};

std::string text_of(const char* path) {
    dos::FILE* f = dos::fopen(path, "rb");
    if (!f) return "<none>";
    std::string out;
    for (int ch; (ch = dos::fgetc(f)) >= 0;) out += static_cast<char>(ch);
    dos::fclose(f);
    return out;
}

bool write_text(const char* path, const char* text) {
    dos::FILE* f = dos::fopen(path, "wb");
    if (!f) return false;
    dos::fputs(text, f);
    return dos::fclose(f) == 0;
}

const NameCase kNameCases[] = {
    {"ExactSpellingBeforeOthers",
     [](const testutil::TempDir& c, const testutil::TempDir&) {
         // Two host files that differ only in case, which needs a case-sensitive file system. The
         // path is asked in lower case, which matches neither, and the name in capitals wins.
         testutil::write_file(c / "Config.sys", "mixed");
         testutil::write_file(c / "CONFIG.SYS", "upper");
         EXPECT_EQ(text_of("C:\\config.sys"), "upper");
     }},
    {"NewFileFoundAtOnceAfterAMiss",
     [](const testutil::TempDir&, const testutil::TempDir&) {
         // After this miss the file made next has to show up among the names kept for the folder,
         // or the last lookup would still miss.
         EXPECT_EQ(text_of("C:\\NEW.TXT"), "<none>");
         ASSERT_TRUE(write_text("C:\\NEW.TXT", "made"));
         EXPECT_EQ(text_of("C:\\new.txt"), "made");
     }},
    {"NewFileInALowerCaseFolder",
     [](const testutil::TempDir& c, const testutil::TempDir&) {
         testutil::write_file(c / "sub/a.txt", "in");
         EXPECT_EQ(text_of("C:\\SUB\\A.TXT"), "in");
         EXPECT_EQ(text_of("C:\\SUB\\B.TXT"), "<none>");
         ASSERT_TRUE(write_text("C:\\SUB\\B.TXT", "new"));
         EXPECT_EQ(testutil::read_file(c / "sub/B.TXT"), "new");
         EXPECT_EQ(text_of("C:\\sub\\b.txt"), "new");
     }},
    {"RemovedSpellingLeavesTheOther",
     [](const testutil::TempDir& c, const testutil::TempDir&) {
         testutil::write_file(c / "x.txt", "lower");
         testutil::write_file(c / "X.TXT", "upper");
         EXPECT_EQ(text_of("C:\\X.TXT"), "upper");
         // This takes the file in capitals. The same path must then lead to x.txt, so the second
         // remove deletes that one, and only then is the name gone.
         ASSERT_EQ(dos::remove("C:\\X.TXT"), 0);
         EXPECT_EQ(text_of("C:\\X.TXT"), "lower");
         ASSERT_EQ(dos::remove("C:\\X.TXT"), 0);
         EXPECT_EQ(text_of("C:\\X.TXT"), "<none>");
     }},
    {"RenamedNameMovesAndTheOldOneIsFree",
     [](const testutil::TempDir&, const testutil::TempDir&) {
         ASSERT_TRUE(write_text("C:\\A.TMP", "moved"));
         ASSERT_EQ(dos::rename("C:\\A.TMP", "C:\\B.SYS"), 0);
         EXPECT_EQ(text_of("C:\\A.TMP"), "<none>");
         EXPECT_EQ(text_of("C:\\B.SYS"), "moved");
         ASSERT_TRUE(write_text("C:\\A.TMP", "again"));
         EXPECT_NE(dos::rename("C:\\A.TMP", "C:\\b.sys"), 0);  // taken in any spelling
     }},
    {"MovedLinkIsCheckedWhereItLands",
     [](const testutil::TempDir& c, const testutil::TempDir&) {
         // The drive is c/ROOT; SUB\L.TXT leads to ..\A.TXT, inside it,
         // until it is moved up a level, where the same words lead out.
         host::set_drive('C', host::make_folder_drive(c / "ROOT"));
         testutil::write_file(c / "ROOT/A.TXT", "inside");
         testutil::write_file(c / "A.TXT", "outside");
         std::filesystem::create_directories(c / "ROOT/SUB");
         ASSERT_EQ(::symlink("../A.TXT", (c / "ROOT/SUB/L.TXT").c_str()), 0);
         EXPECT_EQ(text_of("C:\\SUB\\L.TXT"), "inside");
         ASSERT_EQ(dos::rename("C:\\SUB\\L.TXT", "C:\\L.TXT"), 0);
         EXPECT_FALSE(write_text("C:\\L.TXT", "changed"));
         EXPECT_EQ(testutil::read_file(c / "A.TXT"), "outside");
     }},
    {"ChangedByAnotherProgramSeenAfterForgetting",
     [](const testutil::TempDir& c, const testutil::TempDir&) {
         // This lookup comes before the file exists, so that finding it later depends on the
         // forgetting.
         EXPECT_EQ(text_of("C:\\LATE.TXT"), "<none>");
         testutil::write_file(c / "late.txt", "later");
         host::forget_drive_names();
         EXPECT_EQ(text_of("C:\\LATE.TXT"), "later");
     }},
    {"FolderLinkOutsideIsNeverWrittenThrough",
     [](const testutil::TempDir& c, const testutil::TempDir& outside) {
         ASSERT_EQ(::symlink(outside.path().c_str(), (c / "OUT").c_str()), 0);
         EXPECT_FALSE(write_text("C:\\OUT\\NEW.TXT", "no"));
         EXPECT_FALSE(testutil::exists(outside / "NEW.TXT"));
     }},
    {"LinkInsideTheDriveIsWritten",
     [](const testutil::TempDir& c, const testutil::TempDir&) {
         testutil::write_file(c / "REAL.SYS", "old");
         // Being a link is not what gets a write refused: this one's target lies on the drive, and
         // the text goes into REAL.SYS.
         ASSERT_EQ(::symlink((c / "REAL.SYS").c_str(), (c / "ALIAS.SYS").c_str()), 0);
         ASSERT_TRUE(write_text("C:\\ALIAS.SYS", "new"));
         EXPECT_EQ(testutil::read_file(c / "REAL.SYS"), "new");
     }},
};

TEST_F(DriveC, FolderNamesKeptForTheRun) {
    for (const NameCase& tc : kNameCases) {
        SCOPED_TRACE(tc.name);
        // A new folder and a new drive for each case keep the names one case has read from
        // reaching the next. They take the place of the fixture's folder and drive.
        testutil::TempDir folder, outside;
        host::set_drive('C', host::make_folder_drive(folder.path()));
        tc.steps(folder, outside);
    }
}

TEST_F(DriveC, ListingOfAFolderDrive) {
    testutil::write_file(c / "B.TXT", "");
    testutil::write_file(c / "a.txt", "");
    testutil::write_file(c / "SUB/X", "");
    dos::DIR* d = dos::opendir("C:");
    ASSERT_NE(d, nullptr);
    std::vector<std::string> names;
    while (dos::dirent* e = dos::readdir(d)) names.push_back(e->d_name);
    dos::rewinddir(d);
    ASSERT_NE(dos::readdir(d), nullptr);
    dos::closedir(d);
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT", "SUB"}));
    testutil::TempDir empty;
    host::set_drive('C', host::make_folder_drive(empty.path()));
    EXPECT_EQ(dos::opendir("C:"), nullptr);  // nothing found is no listing
}

TEST(Console, GetsNeverOverrunsAndEndsWithInput) {
    std::string out;
    // Both hooks are given the address of a local, so they are taken off with nullptr at the end,
    // before out and keys go.
    host::capture_console(&out);
    const std::string keys = "yes please, a long answer\nsecond\r\nlast";
    host::script_console_input(&keys);
    char buf[8];
    EXPECT_EQ(dos::input_ended(), 0);
    ASSERT_NE(dos::gets(buf, sizeof buf), nullptr);
    // Seven characters fit beside the closing zero. The rest of the line is thrown away: the next
    // call gives "second", not "ase, a ".
    EXPECT_STREQ(buf, "yes ple");
    ASSERT_NE(dos::gets(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "second");
    ASSERT_NE(dos::gets(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(dos::gets(buf, sizeof buf), nullptr);
    EXPECT_NE(dos::input_ended(), 0);
    EXPECT_EQ(dos::getch(), '\r');  // a wait for a key cannot hang
    host::script_console_input(nullptr);
    host::capture_console(nullptr);
}

TEST(Formatting, BoundedLikeSnprintf) {
    char buf[8];
    // The result is the length the whole text would have, 10 for "ABCDEF--42", though only 7
    // characters and the closing zero fit.
    EXPECT_EQ(dos::snprintf(buf, sizeof buf, "%s-%d", "ABCDEF", -42), 10);
    EXPECT_STREQ(buf, "ABCDEF-");
    EXPECT_EQ(dos::snprintf(buf, sizeof buf, "%X%%%c", 0xBEEFu, 'z'), 6);
    EXPECT_STREQ(buf, "BEEF%z");
    char small[4] = "abc";
    // Both calls return the length they would need: 6 for "longer", then 3 + 1 = 4. small is full
    // after the first, so the second adds nothing.
    EXPECT_EQ(dos::strlcpy(small, "longer", sizeof small), 6u);
    EXPECT_STREQ(small, "lon");
    EXPECT_EQ(dos::strlcat(small, "x", sizeof small), 4u);
    EXPECT_STREQ(small, "lon");
}

}  // namespace
