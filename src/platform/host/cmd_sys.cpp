// SYS C: A:: the DOS system files of C: onto the floppy, first in its root
// directory and contiguous from the first cluster, and the boot sector that
// starts them.
#include <cstring>
#include <set>

#include "platform/boot/boot.h"
#include "platform/host/command_text.h"
#include "platform/host/commands.h"
#include "platform/host/floppy.h"
#include "platform/host/host.h"

namespace host {
namespace {

constexpr unsigned SYSTEM_ATTRIBUTES = A_HIDDEN | A_SYSTEM | A_RDONLY;
const std::set<std::string> system_names = {"IO.SYS",     "MSDOS.SYS",  "IBMBIO.COM",
                                            "IBMDOS.COM", "KERNEL.SYS", "COMMAND.COM"};

struct SystemFile {
    std::string name, data;
    unsigned attributes;
};

// Windows 95's MSDOS.SYS is a text file of settings.
bool is_text(const std::string& data) {
    if (data.empty()) return false;
    for (unsigned char c : data)
        if (c < ' ' && c != '\r' && c != '\n' && c != '\t' && c != 26) return false;
    return true;
}

int fail(const std::string& message) {
    say(message + "\r\n");
    return 1;
}

int transfer(fat::FatVolume& v, const std::vector<SystemFile>& files, std::size_t fixed, std::string& message) {
    const fat::Bpb& bpb = v.bpb();
    // Which root entries and clusters the old system files hold: they may be reused.
    std::set<uint32_t> old_clusters;
    std::vector<std::size_t> old_slots, blocking;
    std::size_t kept_entries = 0;
    for (std::size_t slot = 0; slot < bpb.root_entries; ++slot) {
        uint8_t e[32];
        if (int r = v.root_entry(slot, e)) return r;
        if (e[0] == 0) break;
        bool free = e[0] == 0xE5 || (e[11] & 0x3F) == 0x0F;
        std::string name = fat::from_stored_name(e);
        bool old = !free && !(e[11] & (A_DIR | A_LABEL)) && system_names.count(name);
        if (!free && !old) ++kept_entries;
        if (old) {
            old_slots.push_back(slot);
            std::vector<uint32_t> chain;
            if (int r = v.chain(unsigned(e[26]) | unsigned(e[27]) << 8, chain)) return r;
            old_clusters.insert(chain.begin(), chain.end());
        } else if (!free && slot < fixed) {
            blocking.push_back(slot);
        }
    }
    // Every file must fit before any is written (or an old one deleted):
    // the first from cluster 2 on, all of them in the free clusters, and
    // their entries in the root directory. A partial system boots nothing.
    auto clusters_of = [&](const SystemFile& f) {
        return uint64_t((f.data.size() + bpb.cluster_bytes() - 1) / bpb.cluster_bytes());
    };
    uint64_t needed = 0, available = 0;
    for (const SystemFile& f : files) needed += clusters_of(f);
    for (uint32_t c = 2; c < bpb.clusters() + 2; ++c)
        if (v.fat_entry(c) == 0 || old_clusters.count(c)) ++available;
    bool room = needed <= available && (bpb.root_entries == 0 || kept_entries + files.size() <= bpb.root_entries);
    for (uint32_t c = 2; room && c < 2 + clusters_of(files[0]); ++c)
        if (c >= bpb.clusters() + 2 || (v.fat_entry(c) != 0 && !old_clusters.count(c))) room = false;
    if (!room) {
        message = "No room for system on destination disk";
        return 0;
    }
    for (std::size_t slot : old_slots) {
        uint8_t e[32];
        if (int r = v.root_entry(slot, e)) return r;
        DosPath path{fat::from_stored_name(e)};
        if (int r = v.set_attributes(path, 0)) return r;
        if (int r = v.remove_file(path)) return r;
    }
    // Entries in the places of the system files (the volume label, other
    // files) move further down the root directory.
    for (std::size_t slot : blocking) {
        long to = -1;
        if (int r = v.free_root_slot(fixed, to)) return r;
        if (to < 0) {
            message = "No room for system on destination disk";
            return 0;
        }
        if (int r = v.move_root_entry(slot, std::size_t(to))) return r;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        fat::WriteOptions o;
        o.attributes = int(files[i].attributes);
        o.contiguous = true;
        if (i < fixed) o.root_slot = long(i);
        if (i == 0) o.at_cluster = files[i].data.empty() ? 0 : 2;
        int r = v.write_file({files[i].name}, files[i].data, o);
        if (r == fat::E_DISK_FULL || r == E_ACCESS) {
            message = "No room for system on destination disk";
            return 0;
        }
        if (r) return r;
    }
    return 0;
}

}  // namespace

int cmd_sys(const std::string& args) {
    std::vector<std::string> words = split_words(upper_case(args));
    if (words.empty()) return fail("Required parameter missing");
    if (words.size() > 2) return fail("Too many parameters - " + words[2]);
    std::string source = words.size() == 2 ? words[0] : "C:", target = words.back();
    for (const std::string& w : {source, target})
        if (w.size() != 2 || w[1] != ':' || w[0] < 'A' || w[0] > 'Z' || !drive(w[0]))
            return fail("Invalid drive letter");
    FatDrive* floppy = target[0] == 'A' ? as_floppy(drive('A')) : nullptr;
    if (!floppy) return fail("Cannot transfer system to drive " + target);
    Drive* from = drive(source[0]);

    std::vector<DirEntry> root;
    if (int r = from->list({}, root)) {
        std::string text = disk_error_text(r, false, source[0]);
        return fail(text.empty() ? "No system on default drive" : text);
    }
    std::set<std::string> present;
    for (const DirEntry& e : root)
        if (!(e.attributes & (A_DIR | A_LABEL))) present.insert(e.name);
    std::vector<std::string> names;
    if (present.count("IO.SYS") && present.count("MSDOS.SYS"))
        names = {"IO.SYS", "MSDOS.SYS"};
    else if (present.count("IBMBIO.COM") && present.count("IBMDOS.COM"))
        names = {"IBMBIO.COM", "IBMDOS.COM"};
    else if (present.count("KERNEL.SYS"))
        names = {"KERNEL.SYS"};
    else
        return fail("No system on default drive");
    const std::size_t fixed = names.size();
    if (present.count("COMMAND.COM")) names.push_back("COMMAND.COM");

    std::vector<SystemFile> files;
    for (const std::string& name : names) {
        SystemFile f{name, "", files.size() < fixed ? SYSTEM_ATTRIBUTES : A_ARCH};
        if (int r = from->read_file({name}, f.data)) {
            std::string text = disk_error_text(r, false, source[0]);
            return fail(text.empty() ? "Cannot read " + source + "\\" + name : text);
        }
        files.push_back(f);
    }
    boot::System system = boot::System::MsDos;
    if (names[0] == "KERNEL.SYS")
        system = boot::System::FreeDos;
    else if (names[0] == "IO.SYS" && is_text(files[1].data))
        system = boot::System::MsDos7;

    std::string message;
    int r = floppy->with_volume([&](fat::FatVolume& v) {
        if (int t = transfer(v, files, fixed, message)) return t;
        if (!message.empty()) return 0;
        uint8_t sector[512];
        if (int t = v.read_boot_sector(sector)) return t;
        boot::write_boot_code(system, sector);
        return v.write_boot_sector(sector);
    });
    if (r) {
        std::string text =
            r == critical(C_GENERAL) ? "Invalid media or Track 0 bad - disk unusable" : disk_error_text(r, true, 'A');
        return fail(text.empty() ? "System transfer failed" : text);
    }
    if (!message.empty()) return fail(message);
    say("System transferred\r\n");
    return 0;
}

}  // namespace host
