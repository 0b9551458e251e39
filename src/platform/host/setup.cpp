// The set-up around the program: the paths that drives C: and A: come
// from. What is wrong there is no DOS matter, so it is told plainly on the
// standard error before the run begins, and the run ends with status 2.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/storage.h"
#include "platform/os/os.h"

namespace fs = std::filesystem;

namespace host {

namespace {

struct Setting {
    const char* variable;
    std::string path;
};

Setting setting(const char* variable, const char* fallback) {
    const char* v = os::getenv(variable);
    return {variable, v && *v ? v : fallback};
}

[[noreturn]] void refuse(const Setting& s, const std::string& problem) {
    std::string line = std::string("quillboot: ") + s.variable + "=" + s.path + ": " + problem;
    std::string shown(line.size() + 2, '\0');
    dos::strshow(shown.data(), line.c_str(), shown.size());  // paths are shown, never obeyed
    shown.resize(line.size());
    dos::errputs((shown + "\n").c_str());
    os::release_drive_locks();
    std::_Exit(2);
}

bool inside(const fs::path& p, const fs::path& dir) {
    auto d = dir.begin(), q = p.begin();
    for (; d != dir.end(); ++d, ++q) {
        if (d->empty()) continue;  // a trailing separator
        if (q == p.end() || *d != *q) return false;
    }
    return true;
}

// Whether anything on the folder drive is the file st names (hard links
// and links that lead out of the folder included).
// Folders on other file systems mounted inside are not walked.
bool folder_holds(const std::string& root, std::uint64_t root_volume, const os::Info& file) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(os::to_path(root), fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        os::Info e;
        if (os::stat(os::from_path(it->path()), e) != 0) continue;
        if (e.volume == file.volume && e.node == file.node) return true;
        if (e.kind == os::Kind::Folder && e.volume != root_volume) it.disable_recursion_pending();
    }
    return false;
}

void lock(const Setting& s, bool create_missing) {
    int err = 0;
    switch (os::lock_drive(s.path, create_missing, err)) {
    case os::LockResult::Held: return;
    case os::LockResult::InUse: refuse(s, "in use by another program; try again when it has finished");
    case os::LockResult::Failed: refuse(s, "cannot be held for the run: " + os::error_text(err));
    }
}

}  // namespace

}  // namespace host

namespace dos {

void take_drives() {
    using namespace host;
    // C: has no default: the current directory would hold the default
    // floppy image, and the floppy may never be a file of drive C:.
    Setting c = setting("QUILLBOOT_DRIVE_C", "");
    Setting a = setting("QUILLBOOT_DRIVE_A", "floppy.img");
    if (c.path.empty()) refuse(c, "not set; name the folder or disk image that is the PC's drive C:");

    os::Info cst;
    if (int e = os::stat(c.path, cst)) {
        if (e == ENOENT || e == ENOTDIR) refuse(c, "no such folder or disk image");
        refuse(c, os::error_text(e));
    }
    bool c_folder = cst.kind == os::Kind::Folder;
    // A file or block device goes on to the drive map, which reads it as
    // a disk image.
    if (!c_folder && cst.kind != os::Kind::File && cst.kind != os::Kind::Device)
        refuse(c, "not a folder or a disk image");

    // The floppy is formatted: it may never be drive C: or a file of it.
    std::error_code ec;
    fs::path c_abs = fs::absolute(os::to_path(c.path), ec).lexically_normal();
    fs::path a_abs = fs::absolute(os::to_path(a.path), ec).lexically_normal();
    fs::path c_real = fs::weakly_canonical(os::to_path(c.path), ec);
    fs::path a_real = fs::weakly_canonical(os::to_path(a.path), ec);
    std::string drive_c = std::string("drive C: (") + c.variable + "=" + c.path + ")";
    if (c_folder && (inside(a_abs, c_abs) || inside(a_real, c_real)))
        refuse(a, "the floppy would be a file inside " + drive_c);
    os::Info ast;
    if (os::stat(a.path, ast) == 0) {
        if (ast.volume == cst.volume && ast.node == cst.node) refuse(a, "the floppy would be " + drive_c);
        // By any other name: a loop device over C:'s image, a partition and
        // its disk, a mapped device over either.
        os::Storage a_is = storage_of(ast);
        if (c_folder) {
            for (const os::Storage::File& f : a_is.files) {
                os::Info file;
                file.kind = os::Kind::File;
                file.volume = f.volume;
                file.node = f.node;
                if (ast.kind != os::Kind::Folder && folder_holds(c.path, cst.volume, file))
                    refuse(a, "the floppy would be a file of " + drive_c);
            }
            os::Storage c_host;
            os::add_device_storage(cst.volume, c_host);
            if (overlap(a_is, c_host)) refuse(a, "the floppy would be the disk that holds " + drive_c);
        } else {
            switch (reach(ast, cst)) {
            case Reach::None: break;
            case Reach::Same: refuse(a, "the floppy would be " + drive_c);
            case Reach::FileOf: refuse(a, "the floppy would be a file of " + drive_c);
            case Reach::Holder: refuse(a, "the floppy would be the disk that holds " + drive_c);
            }
        }
    }

    lock(c, false);
    lock(a, true);

    // A disk image as C:: its format, partition and volume, read only now
    // that no other program can be writing it.
    const std::string& image_problem = drive_setup_problem();
    if (!image_problem.empty()) {
        dos::errputs(("quillboot: " + image_problem + "\n").c_str());
        os::release_drive_locks();
        std::_Exit(2);
    }
}

}  // namespace dos
