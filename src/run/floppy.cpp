#include "run/floppy.h"

#include "platform/dos.h"
#include "run/messages.h"
#include "run/screens.h"

char format_command[128] = "FORMAT A: /B /V:QUILLBOOT ";

namespace {

// The cleaned text is written to a file of its own first, created under a
// name nothing on drive C: has yet, and put in place once whole.
const char* const clean_names[] = {
    "C:\\BOOTDISK.$$$", "C:\\BOOTDSK0.$$$", "C:\\BOOTDSK1.$$$", "C:\\BOOTDSK2.$$$",
    "C:\\BOOTDSK3.$$$", "C:\\BOOTDSK4.$$$", "C:\\BOOTDSK5.$$$", "C:\\BOOTDSK6.$$$",
    "C:\\BOOTDSK7.$$$", "C:\\BOOTDSK8.$$$", "C:\\BOOTDSK9.$$$",
};
const char* clean_tmp = nullptr;  // ours while set: closeall deletes it

// One physical line, all its pieces: a line is only ever a repeat of an
// earlier whole line. Allocated to the size of its text.
struct Node {
    Node* next;
    std::size_t len;
    char text[1];
};

Node* new_node(std::size_t len) {
    auto* n = static_cast<Node*>(dos::malloc(sizeof(Node) + len));
    if (n) {
        n->next = nullptr;
        n->len = len;
        n->text[0] = 0;
    }
    return n;
}

// The line grown by one piece; null (the line freed) when out of memory.
Node* append_piece(Node* line, const char* piece) {
    std::size_t add = dos::strlen(piece);
    std::size_t had = line ? line->len : 0;
    Node* n = new_node(had + add);
    if (n) {
        for (std::size_t i = 0; i < had; ++i) n->text[i] = line->text[i];
        for (std::size_t i = 0; i <= add; ++i) n->text[had + i] = piece[i];
    }
    if (line) dos::free(line);
    return n;
}

void free_list(Node* n) {
    while (n) {
        Node* next = n->next;
        dos::free(n);
        n = next;
    }
}

unsigned long hash_text(const char* s) {
    unsigned long h = 5381;
    while (*s) h = h * 33u + static_cast<unsigned char>(*s++);
    return h;
}

bool same_text(const Node* a, const Node* b) { return a->len == b->len && dos::strcmp(a->text, b->text) == 0; }

// Of every line the first occurrence stays in its place; later ones go.
void remove_repeats(Node* head, unsigned long count) {
    unsigned long size = 1;
    while (size < 2 * count) size <<= 1;
    auto** table = static_cast<Node**>(dos::malloc(size * sizeof(Node*)));
    if (!table) {
        // Not enough memory for the index: compare every pair instead.
        for (Node* ref = head; ref; ref = ref->next) {
            Node* prev = ref;
            for (Node* n = ref->next; n;) {
                if (same_text(n, ref)) {
                    prev->next = n->next;
                    dos::free(n);
                    n = prev->next;
                } else {
                    prev = n;
                    n = n->next;
                }
            }
        }
        return;
    }
    for (unsigned long i = 0; i < size; ++i) table[i] = nullptr;
    Node* prev = nullptr;
    for (Node* n = head; n;) {
        unsigned long slot = hash_text(n->text) & (size - 1);
        bool repeat = false;
        while (table[slot]) {
            if (same_text(table[slot], n)) {
                repeat = true;
                break;
            }
            slot = (slot + 1) & (size - 1);
        }
        if (repeat) {  // never the head: the head is always the first of its text
            prev->next = n->next;
            dos::free(n);
            n = prev->next;
        } else {
            table[slot] = n;
            prev = n;
            n = n->next;
        }
    }
    dos::free(table);
}

std::int16_t out_of_memory(Run& run, dos::FILE* in, Node* list) {
    dos::fclose(in);
    free_list(list);
    show(run, msg::MEMORY_ERROR);
    closeall(run);
    return 1;
}

std::int16_t cleaning_failed(Run& run, dos::FILE* in, Node* list) {
    dos::fclose(in);
    free_list(list);
    show(run, msg::CANT_CLEAN_BOOT_FILES);
    closeall(run);
    return 1;
}

// Reads one physical line, piece by piece; false at the end of the file.
// line is null afterwards when memory ran out.
bool read_line(dos::FILE* in, Node*& line) {
    char piece[128];
    line = nullptr;
    if (!dos::fgets(piece, sizeof piece, in)) return false;
    for (;;) {
        line = append_piece(line, piece);
        if (!line) return true;
        std::size_t n = dos::strlen(piece);
        if (n == 0 || piece[n - 1] == '\n' || n < sizeof piece - 1) return true;
        if (!dos::fgets(piece, sizeof piece, in)) return true;
    }
}

// A new file under a name that is nobody's; null when none could be made.
dos::FILE* create_clean_tmp() {
    for (const char* name : clean_names) {
        if (dos::FILE* f = dos::fopen(name, "wx")) {
            clean_tmp = name;
            return f;
        }
    }
    return nullptr;
}

enum class Cleaned { Done, Empty, Failed };

Cleaned clean_file(Run& run, const char* path) {
    dos::FILE* in = dos::fopen(path, "rt");
    if (!in) return cleaning_failed(run, nullptr, nullptr), Cleaned::Failed;
    Node* head = nullptr;
    if (!read_line(in, head)) {
        dos::fclose(in);
        return Cleaned::Empty;
    }
    if (!head) return out_of_memory(run, in, nullptr), Cleaned::Failed;
    Node* tail = head;
    unsigned long count = 1;
    Node* line = nullptr;
    while (read_line(in, line)) {
        if (!line) return out_of_memory(run, in, head), Cleaned::Failed;
        tail->next = line;
        tail = line;
        ++count;
    }
    dos::fclose(in);

    remove_repeats(head, count);

    dos::FILE* out = create_clean_tmp();
    if (!out) return cleaning_failed(run, nullptr, head), Cleaned::Failed;
    for (Node* n = head; n; n = n->next) dos::fputs(n->text, out);
    bool whole = !dos::ferror(out);
    if (dos::fclose(out) != 0) whole = false;
    free_list(head);
    dos::remove(path);
    if (!whole || dos::rename(clean_tmp, path) != 0) return cleaning_failed(run, nullptr, nullptr), Cleaned::Failed;
    clean_tmp = nullptr;
    return Cleaned::Done;
}

}  // namespace

void warn_list(const Run& run, const char* dir) {
    dos::DIR* listing = dos::opendir(dir);
    // A blank or absent disk has nothing to lose; one that holds data this
    // program cannot read still gets the question.
    bool foreign = !listing && dos::foreign_disk(dir[0]);
    if (!listing && !foreign) return;
    dos::printf("\n");
    if (foreign) dos::printf("The contents of the disk in drive %c: could not be read.\n", dir[0]);
    char shown[sizeof(dos::dirent::d_name)];
    while (dos::dirent* e = dos::readdir(listing)) {
        dos::strshow(shown, e->d_name, sizeof shown);
        dos::printf("%s\n", shown);
    }
    dos::closedir(listing);
    dos::printf("\n*********************** WARNING!!! ***********************\r\n");
    show_range(run, msg::WARNING_FIRST, msg::WARNING_LAST);
    char answer[20];
    if (!dos::gets(answer, sizeof answer)) dos::exit(1);
    dos::strupr(answer);
    if (answer[0] != answer_letters[ANSWER_YES]) dos::exit(1);
    format_instruct(run);
    dos::clrscr();
}

std::int16_t format_sysdisk() {
    char command[128];
    dos::strlcpy(command, format_command, sizeof command);
    dos::clrscr();
    // A command that is not there takes the failure path before anything
    // touches the floppy: neither one runs.
    if (dos::find_command(command) != 0 || dos::find_command("sys c: a:") != 0) return -1;
    int result = dos::system(command);
    if (result == 0) result = dos::system("sys c: a:");
    return static_cast<std::int16_t>(result);
}

std::int16_t remove_duplicate_lines(Run& run) {
    const char* files[] = {run.new_config, run.new_auto};
    for (const char* path : files) {
        switch (clean_file(run, path)) {
        case Cleaned::Done: break;
        case Cleaned::Empty: return 0;  // the file after an empty one stays as written
        case Cleaned::Failed: return 1;
        }
    }
    return 0;
}

void closeall(Run& run) {
    dos::flushall();
    dos::fclose(run.oldconfig);
    dos::fclose(run.oldautoexec);
    dos::fclose(run.newconfig);
    dos::fclose(run.newautoexec);
    run.oldconfig = run.oldautoexec = run.newconfig = run.newautoexec = nullptr;
    dos::remove(run.new_config);
    dos::remove(run.new_auto);
    if (clean_tmp) dos::remove(clean_tmp);
    clean_tmp = nullptr;
}
