// The set-up around the program: the paths that drives C: and A: come
// from. What is wrong there is no DOS matter, so it is told plainly on the
// standard error before the run begins, and the run ends with status 2.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/image_drive.h"
#include "platform/host/storage.h"
#include "platform/os/os.h"

namespace host {

namespace {

[[noreturn]] void refuse(const Setting& s, const std::string& problem) {
    std::string line = std::string("quillboot: ") + s.name + "=" + s.value + ": " + problem;
    std::string shown(line.size() + 2, '\0');
    dos::strshow(shown.data(), line.c_str(), shown.size());  // paths are shown, never obeyed
    shown.resize(line.size());
    dos::errputs((shown + "\n").c_str());
    os::release_drive_locks();
    std::_Exit(2);
}

// Whether anything on the folder drive is the file st names (hard links
// and links that lead out of the folder included).
// Folders on other file systems mounted inside are not walked.
// Links to folders are not walked; folders that cannot be read are passed by.
bool folder_holds(const std::string& root, std::uint64_t root_volume, const os::Info& file) {
    std::vector<std::string> pending;
    pending.push_back(root);
    while (!pending.empty()) {
        std::string dir = std::move(pending.back());
        pending.pop_back();
        bool found = false;
        os::list_folder(dir, [&](const char* name, bool link, bool folder) {
            std::string path = join_path(dir, name);
            os::Info e;
            if (found || os::stat(path, e) != 0) return;
            found = e.volume == file.volume && e.node == file.node;
            if (folder && !link && e.volume == root_volume) pending.push_back(std::move(path));
        });
        if (found) return true;
    }
    return false;
}

void lock(const Setting& s, bool create_missing, bool qemu_locks = false) {
    int err = 0;
    switch (os::lock_drive(s.value, create_missing, err, qemu_locks)) {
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
    Setting c = drive_c_setting();
    Setting a = drive_a_setting();
    if (c.value.empty())
        refuse(c, "not set; name the folder or disk image that is the PC's drive C: with -c PATH or QUILLBOOT_DRIVE_C");

    os::Info cst;
    if (int e = os::stat(c.value, cst)) {
        if (e == ENOENT || e == ENOTDIR) refuse(c, "no such folder or disk image");
        refuse(c, os::error_text(e));
    }
    bool c_folder = cst.kind == os::Kind::Folder;
    // A file or block device goes on to the drive map, which reads it as
    // a disk image.
    if (!c_folder && cst.kind != os::Kind::File && cst.kind != os::Kind::Device)
        refuse(c, "not a folder or a disk image");

    // The floppy is formatted: it may never be drive C: or a file of it.
    // By its names as given, and with every link resolved. A drive C: that
    // cannot be resolved holds anything; a floppy that cannot be (a folder
    // on its way that cannot be searched) cannot be reached either.
    std::string c_real, a_real;
    bool c_resolved = os::real_path(c.value, c_real) == 0, a_resolved = os::real_path(a.value, a_real) == 0;
    std::string drive_c = std::string("drive C: (") + c.name + "=" + c.value + ")";
    if (c_folder && (inside_folder(os::absolute(a.value), os::absolute(c.value)) || !c_resolved ||
                     (a_resolved && inside_folder(a_real, c_real))))
        refuse(a, "the floppy would be a file inside " + drive_c);
    os::Info ast;
    if (os::stat(a.value, ast) == 0) {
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
                if (ast.kind != os::Kind::Folder && folder_holds(c.value, cst.volume, file))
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

    lock(c, false, !c_folder && served_by_qemu(c.value));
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
