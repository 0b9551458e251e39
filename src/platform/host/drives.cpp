// The drive map, DOS path resolution and the folder drive (drive C:).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/common/ascii.h"
#include "platform/host/command_text.h"
#include "platform/host/host.h"
#include "platform/host/image_drive.h"
#include "platform/os/os.h"

namespace host {

namespace {

int errno_to_dos(int e, bool writing) {
    switch (e) {
    case ENOENT: return E_NOT_FOUND;
    case ENOTDIR: return E_PATH_NOT_FOUND;
    case EROFS: return critical(C_WRITE_PROTECT);
    case EIO: return critical(writing ? C_WRITE_FAULT : C_READ_FAULT);
    case ENOSPC: return 39;  // disk full: a plain failure, as DOS's write reports it
    default: return E_ACCESS;
    }
}

// Only a regular file is a file on the folder drive: a FIFO, device or
// socket is a file that cannot be opened (and opening it must not wait).
// 0 with the file in f, or a DOS result.
int open_regular(const std::string& p, unsigned flags, os::File& f, os::Info* info = nullptr) {
    if (int e = os::open(p, flags | os::FILE_ONLY, f, info)) return errno_to_dos(e, flags != os::READ);
    return 0;
}

}  // namespace

std::string join_path(const std::string& dir, const std::string& name) {
    if (dir.empty() || os::is_separator(dir.back())) return dir + name;
    return dir + os::SEPARATOR + name;
}

bool inside_folder(const std::string& path, const std::string& dir) {
    std::string d = dir;
    while (d.size() > 1 && os::is_separator(d.back())) d.pop_back();
    if (d.empty() || path.compare(0, d.size(), d) != 0) return false;
    return path.size() == d.size() || os::is_separator(path[d.size()]) || os::is_separator(d.back());
}

namespace {

// Reads a file up to the size it had when opened (or last rewound) and asks
// no further: the drive is held for the run, so only the run changes its files.
class FdReader : public Reader {
public:
    FdReader(os::File f, std::uint64_t size) : f_(f), size_(size) {}
    ~FdReader() override { os::close(f_); }
    long read(char* buf, std::size_t n) override {
        if (done_ >= size_) return 0;
        std::size_t got = 0;
        if (int e = os::read(f_, buf, n, got)) return -static_cast<long>(errno_to_dos(e, false));
        done_ += got;
        if (got == 0) done_ = size_;  // cut short meanwhile
        return static_cast<long>(got);
    }
    // The file may have been written since (by the run): its size again.
    int rewind() override {
        os::Info st;
        done_ = 0;
        if (os::stat(f_, st) == 0) size_ = st.size;
        return os::rewind(f_) == 0 ? 0 : critical(C_SEEK);
    }

private:
    os::File f_;
    std::uint64_t size_, done_ = 0;
};

class FolderDrive : public Drive {
public:
    explicit FolderDrive(std::string dir) : root_(std::move(dir)) {}

    int open_file(const DosPath& path, std::unique_ptr<Reader>& reader) override {
        Found p;
        if (int r = find(path, p)) return r;
        os::File f = os::NO_FILE;
        os::Info st;
        if (int r = open_regular(p.path, os::READ, f, &st)) return r;
        reader = std::make_unique<FdReader>(f, st.size);
        return 0;
    }

    int read_file(const DosPath& path, std::string& data) override {
        std::unique_ptr<Reader> reader;
        if (int r = open_file(path, reader)) return r;
        // A small piece at a time: the string grows only as far as the file.
        data.clear();
        char buf[8192];
        for (;;) {
            long n = reader->read(buf, sizeof buf);
            if (n < 0) return static_cast<int>(-n);
            if (n == 0) return 0;
            data.append(buf, static_cast<std::size_t>(n));
        }
    }

    int write_file(const DosPath& path, const std::string& data) override {
        Found p;
        if (int r = find_for_create(path, p)) return r;
        os::File f = os::NO_FILE;
        os::Info st;
        if (int r = open_regular(p.path, os::WRITE | os::CREATE, f, &st)) return r;
        if (!p.name) add_name(p, false);
        return write_all(f, data, st.size);
    }

    int create_new_file(const DosPath& path) override {
        Found p;
        if (int r = find_for_create(path, p)) return r;
        // Names match case-insensitively: any spelling of it is taken.
        if (p.name) return E_EXISTS;
        os::File f = os::NO_FILE;
        if (int e = os::open(p.path, os::WRITE | os::CREATE | os::EXCLUSIVE, f))
            return e == EEXIST ? E_EXISTS : errno_to_dos(e, true);
        os::close(f);
        add_name(p, false);
        return 0;
    }

    int remove_file(const DosPath& path) override {
        Found p;
        if (int r = find(path, p)) return r;
        if (!inside_root(p)) return E_ACCESS;
        if (!p.name || (p.name->folder && !p.name->link)) return E_ACCESS;
        if (int e = os::remove(p.path)) {
            forget_folder(p.dir);
            return errno_to_dos(e, true);
        }
        drop_name(p);
        return 0;
    }

    int rename_file(const DosPath& from, const DosPath& to) override {
        Found src, dst;
        if (int r = find(from, src)) return r;
        if (!inside_root(src)) return E_ACCESS;
        if (int r = find_for_create(to, dst)) return r;
        if (dst.name || !src.name) return E_ACCESS;  // replaces nothing; the root stays
        Name moved = *src.name;
        if (int e = os::rename(src.path, dst.path)) {
            forget_folder(src.dir);
            forget_folder(dst.dir);
            return errno_to_dos(e, true);
        }
        drop_name(src);
        add_name(dst, moved.folder, moved.link);
        return 0;
    }

    int get_attributes(const DosPath& path, unsigned& attributes) override {
        if (path.empty()) {
            attributes = A_DIR;
            return 0;
        }
        Found p;
        if (int r = find(path, p)) return r;
        os::Info st;
        if (int e = os::stat(p.path, st)) return errno_to_dos(e, false);
        attributes = st.kind == os::Kind::Folder ? A_DIR : A_ARCH;
        if (!st.writable) attributes |= A_RDONLY;
        return 0;
    }

    int set_attributes(const DosPath& path, unsigned attributes) override {
        Found p;
        if (int r = find(path, p)) return r;
        if (!inside_root(p)) return E_ACCESS;
        return os::set_writable(p.path, !(attributes & A_RDONLY)) ? E_ACCESS : 0;
    }

    int make_dir(const DosPath& path) override {
        Found p;
        if (int r = find_for_create(path, p)) return r;
        if (int e = os::make_folder(p.path)) return errno_to_dos(e, true);
        if (!p.name) add_name(p, true);
        return 0;
    }

    void forget_names() override { listings_.clear(); }

    // From the names kept for the run; only a file's size is asked.
    int list(const DosPath& dir, std::vector<DirEntry>& entries) override {
        Found p;
        if (int r = find(dir, p)) return r == E_NOT_FOUND ? E_PATH_NOT_FOUND : r;
        if (p.name && !p.name->folder) return E_PATH_NOT_FOUND;
        const Folder& folder = listing(p.path);
        if (folder.error) return errno_to_dos(folder.error, false);
        entries.clear();
        if (!dir.empty()) {
            entries.push_back({".", A_DIR, 0});
            entries.push_back({"..", A_DIR, 0});
        }
        for (const auto& [upper, name] : folder.names) {
            DirEntry d{upper, name.folder ? A_DIR : A_ARCH, 0};
            os::Info st;
            if (!name.folder && os::stat(join_path(p.path, name.spelled), st) == 0 && st.kind == os::Kind::File)
                d.size = static_cast<unsigned long>(st.size);
            entries.push_back(d);
        }
        return 0;
    }

private:
    // The new contents over the old, then the old tail cut off (if the old
    // file was longer). Cut to nothing first, a file would be written out to
    // the disk at its close (ext4 does so for a file truncated to zero and
    // written again) and each such close cost more than the rest of a run's
    // calls together.
    static int write_all(os::File f, const std::string& data, std::uint64_t old_size) {
        int err = os::write(f, data.data(), data.size());
        if (err || old_size > data.size())
            if (int e = os::resize(f, err ? 0 : data.size()); e && !err) err = e;
        if (int e = os::close(f); e && !err) err = e;
        return err ? errno_to_dos(err, true) : 0;
    }

    // A folder's names, read once per run: by upper-case spelling, the
    // exact spelling first, else the first the system lists. Drive C: is
    // held for the run, so only the drive itself changes them: a new name is
    // put in, a removed or renamed one taken out (the folder is read again
    // when it had another spelling), and a command of another program makes
    // every folder be read again.
    struct Name {
        std::string spelled;  // as the folder has it
        bool exact = false;   // spelled as its upper-case form
        bool link = false;
        bool folder = false;  // links followed
        int spellings = 1;    // names in the folder of this upper-case form
    };
    using Listing = std::map<std::string, Name>;
    struct Folder {
        int error = 0;  // of reading it: it lists as empty
        Listing names;
    };

    // What find gives: the path, the folder it is in and its name there
    // (empty for the root), the name found (null for the root or a new
    // name) and whether any component on the way is a link.
    struct Found {
        std::string path, dir, spelled;
        const Name* name = nullptr;
        bool via_link = false;
        void go_into(const std::string& component) {
            dir = path;
            spelled = component;
            path = join_path(dir, spelled);
        }
    };

    const Folder& listing(const std::string& dir) const {
        auto [slot, fresh] = listings_.try_emplace(dir);
        Folder& folder = slot->second;
        if (!fresh) return folder;
        Listing& names = folder.names;
        folder.error = os::list_folder(dir, [&](const char* spelled, bool link, bool is_folder) {
            std::string upper = upper_case(spelled);
            Name n{spelled, upper == spelled, link, is_folder};
            auto [at, added] = names.try_emplace(upper, n);
            if (!added) {
                n.spellings = at->second.spellings + 1;
                if (n.exact && !at->second.exact) at->second = n;
                at->second.spellings = n.spellings;
            }
        });
        return folder;
    }

    const Name* match(const std::string& dir, const std::string& name) const {
        const Listing& names = listing(dir).names;
        auto it = names.find(name);
        return it == names.end() ? nullptr : &it->second;
    }

    void add_name(const Found& p, bool folder, bool link = false) const {
        auto it = listings_.find(p.dir);
        if (it == listings_.end()) return;
        std::string upper = upper_case(p.spelled);
        it->second.names.try_emplace(upper, Name{p.spelled, p.spelled == upper, link, folder});
    }

    // After a removal. Another spelling of the name takes its place only
    // when the folder is read again.
    void drop_name(const Found& p) const {
        auto it = listings_.find(p.dir);
        if (it == listings_.end()) return;
        Listing& names = it->second.names;
        auto name = names.find(upper_case(p.spelled));
        if (name != names.end() && name->second.spellings == 1)
            names.erase(name);
        else
            listings_.erase(it);
    }

    void forget_folder(const std::string& dir) const { listings_.erase(dir); }

    // Each component matched case-insensitively, as on DOS.
    int find(const DosPath& path, Found& out) const {
        out = Found{};
        out.path = root_;
        for (std::size_t i = 0; i < path.size(); ++i) {
            out.name = match(out.path, path[i]);
            if (!out.name) return i + 1 == path.size() ? E_NOT_FOUND : E_PATH_NOT_FOUND;
            out.via_link = out.via_link || out.name->link;
            out.go_into(out.name->spelled);
        }
        return 0;
    }

    // The parent must exist; a new file gets its upper-case name. A link
    // that leads outside the drive is never written through.
    int find_for_create(const DosPath& path, Found& out) const {
        if (path.empty()) return E_ACCESS;
        DosPath parent(path.begin(), path.end() - 1);
        if (int r = find(parent, out)) return r == E_NOT_FOUND ? E_PATH_NOT_FOUND : r;
        const Name* name = match(out.path, path.back());
        out.go_into(name ? name->spelled : path.back());
        out.name = name;
        out.via_link = out.via_link || (name && name->link);
        return inside_root(out) ? 0 : E_ACCESS;
    }

    // Whether a path found stays inside the drive's folder. Without a link
    // on its way it does: each of its names was read from the folder above
    // it. Only a path through a link is resolved by the system.
    bool inside_root(const Found& found) const {
        if (!found.via_link) return true;
        // The root is locked for the whole run: resolved once.
        if (root_real_.empty() && os::real_path(root_, root_real_) != 0) {
            root_real_.clear();
            return false;
        }
        std::string real;
        return os::real_path(found.path, real) == 0 && inside_folder(real, root_real_);
    }

    std::string root_;
    mutable std::string root_real_;                   // root_ with its links resolved, once known
    mutable std::map<std::string, Folder> listings_;  // by the folder's host path
};

// Set when drive C: cannot be made (see drive_setup_problem).
std::string c_problem;

// A file or block device is a disk image holding C:; anything else a folder.
std::unique_ptr<Drive> make_drive_c() {
    Setting c = drive_c_setting();
    if (c.value.empty()) c.value.push_back('.');  // the current directory
    c_problem.clear();
    os::Info st;
    if (os::stat(c.value, st) == 0 && (st.kind == os::Kind::File || st.kind == os::Kind::Device)) {
        std::unique_ptr<Drive> d;
        c_problem = open_image_drive(c, partition_setting(), d);
        return d;
    }
    return make_folder_drive(c.value);
}

std::array<std::unique_ptr<Drive>, 26>& drive_table() {
    static std::array<std::unique_ptr<Drive>, 26> table;
    static bool ready = false;
    if (!ready) {
        ready = true;
        table['C' - 'A'] = make_drive_c();
        table['A' - 'A'] = make_floppy_drive(drive_a_setting().value);
    }
    return table;
}

}  // namespace

std::unique_ptr<Drive> make_folder_drive(const std::string& host_dir) {
    return std::make_unique<FolderDrive>(host_dir);
}

Drive* drive(char letter) {
    letter = static_cast<char>(dos::ascii_upper(letter));
    if (letter < 'A' || letter > 'Z') return nullptr;
    return drive_table()[letter - 'A'].get();
}

void forget_drive_names() {
    for (auto& d : drive_table())
        if (d) d->forget_names();
    forget_whole_files('C', nullptr);
}

void set_drive(char letter, std::unique_ptr<Drive> d) {
    drive_table()[static_cast<std::size_t>(letter - 'A')] = std::move(d);
}

void reset_drives() {
    for (auto& d : drive_table()) d.reset();
    set_drive('C', make_drive_c());
    set_drive('A', make_floppy_drive(drive_a_setting().value));
}

const std::string& drive_setup_problem() {
    drive_table();
    return c_problem;
}

bool resolve(const char* dos_path, char& letter, DosPath& path) {
    std::string s = dos_path ? dos_path : "";
    letter = 'C';
    if (s.size() >= 2 && s[1] == ':') {
        char l = static_cast<char>(dos::ascii_upper(s[0]));
        if (l < 'A' || l > 'Z') return false;
        letter = l;
        s.erase(0, 2);
    }
    // Every drive's current directory is its root, so relative and
    // absolute names resolve alike.
    path.clear();
    std::string part;
    auto flush = [&]() {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!path.empty()) path.pop_back();  // never above the root
        } else {
            path.push_back(upper_case(part));
        }
        part.clear();
    };
    for (char ch : s) {
        if (ch == '\\' || ch == '/')
            flush();
        else
            part += ch;
    }
    flush();
    return true;
}

}  // namespace host
