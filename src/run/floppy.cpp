#include "run/floppy.h"

#include "platform/dos.h"
#include "run/messages.h"
#include "run/screens.h"
#include "run/state.h"

char format_command[128] = "FORMAT A: /B /V:QUILLBOOT ";

namespace {

// The cleaned text is written here first and put in place once whole.
const char clean_tmp[] = "C:\\BOOTDISK.$$$";

struct Node {
    char text[128];
    Node* next;
};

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

// Of every text the first occurrence stays in its place; later ones go.
void remove_repeats(Node* head, unsigned long count) {
    unsigned long size = 1;
    while (size < 2 * count) size <<= 1;
    auto** table = static_cast<Node**>(dos::malloc(size * sizeof(Node*)));
    if (!table) {
        // Not enough memory for the index: compare every pair instead.
        for (Node* ref = head; ref; ref = ref->next) {
            Node* prev = ref;
            for (Node* n = ref->next; n;) {
                if (dos::strcmp(n->text, ref->text) == 0) {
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
            if (dos::strcmp(table[slot]->text, n->text) == 0) {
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

std::int16_t out_of_memory(dos::FILE* in, Node* list) {
    dos::fclose(in);
    free_list(list);
    show(77);
    closeall();
    return 1;
}

std::int16_t cleaning_failed(dos::FILE* in, Node* list) {
    dos::fclose(in);
    free_list(list);
    show(23);
    closeall();
    return 1;
}

enum class Cleaned { Done, Empty, Failed };

Cleaned clean_file(const char* path) {
    dos::FILE* in = dos::fopen(path, "rt");
    if (!in) return cleaning_failed(nullptr, nullptr), Cleaned::Failed;
    auto* head = static_cast<Node*>(dos::malloc(sizeof(Node)));
    if (!head) return out_of_memory(in, nullptr), Cleaned::Failed;
    head->next = nullptr;
    if (!dos::fgets(head->text, sizeof head->text, in)) {
        dos::fclose(in);
        dos::free(head);
        return Cleaned::Empty;
    }
    Node* tail = head;
    unsigned long count = 1;
    char piece[128];
    while (dos::fgets(piece, sizeof piece, in)) {
        auto* node = static_cast<Node*>(dos::malloc(sizeof(Node)));
        if (!node) return out_of_memory(in, head), Cleaned::Failed;
        dos::strlcpy(node->text, piece, sizeof node->text);
        node->next = nullptr;
        tail->next = node;
        tail = node;
        ++count;
    }
    dos::fclose(in);

    remove_repeats(head, count);

    dos::FILE* out = dos::fopen(clean_tmp, "wt");
    if (!out) return cleaning_failed(nullptr, head), Cleaned::Failed;
    for (Node* n = head; n; n = n->next) dos::fputs(n->text, out);
    bool whole = !dos::ferror(out);
    if (dos::fclose(out) != 0) whole = false;
    free_list(head);
    dos::remove(path);
    if (!whole || dos::rename(clean_tmp, path) != 0) return cleaning_failed(nullptr, nullptr), Cleaned::Failed;
    return Cleaned::Done;
}

}  // namespace

void warn_list(const char* dir) {
    dos::DIR* listing = dos::opendir(dir);
    // A blank or absent disk has nothing to lose; one that holds data this
    // program cannot read still gets the question.
    bool foreign = !listing && dos::foreign_disk(dir[0]);
    if (!listing && !foreign) return;
    dos::printf("\n");
    if (foreign) dos::printf("The contents of the disk in drive %c: could not be read.\n", dir[0]);
    while (dos::dirent* e = dos::readdir(listing)) dos::printf("%s\n", e->d_name);
    dos::closedir(listing);
    dos::printf("\n*********************** WARNING!!! ***********************\r\n");
    for (int n = 0; n <= 3; ++n) show(n);
    char answer[20];
    if (!dos::gets(answer, sizeof answer)) dos::exit(1);
    dos::strupr(answer);
    if (answer[0] != answer_letters[0]) dos::exit(1);
    format_instruct();
    dos::clrscr();
}

std::int16_t format_sysdisk() {
    char command[128];
    dos::strlcpy(command, format_command, sizeof command);
    dos::clrscr();
    int result = dos::system(command);
    if (result == 0) result = dos::system("sys c: a:");
    return static_cast<std::int16_t>(result);
}

std::int16_t remove_duplicate_lines() {
    const char* files[] = {new_config, new_auto};
    for (const char* path : files) {
        switch (clean_file(path)) {
        case Cleaned::Done: break;
        case Cleaned::Empty: return 0;  // the file after an empty one stays as written
        case Cleaned::Failed: return 1;
        }
    }
    return 0;
}

void closeall() {
    dos::flushall();
    dos::fclose(oldconfig);
    dos::fclose(oldautoexec);
    dos::fclose(newconfig);
    dos::fclose(newautoexec);
    oldconfig = oldautoexec = newconfig = newautoexec = nullptr;
    dos::remove(new_config);
    dos::remove(new_auto);
    dos::remove(clean_tmp);
}
