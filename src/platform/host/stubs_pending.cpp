// Stand-ins until the floppy volume and the built-in commands land.
#include "platform/dos.h"
#include "platform/host/commands.h"
#include "platform/host/host.h"

namespace host {

namespace {
// Every operation fails with E_PATH_NOT_FOUND and leaves its output arguments untouched, so
// nothing can be read, written or listed through this drive.
class NoFloppy : public Drive {
    int read_file(const DosPath&, std::string&) override { return E_PATH_NOT_FOUND; }
    int write_file(const DosPath&, const std::string&) override { return E_PATH_NOT_FOUND; }
    int remove_file(const DosPath&) override { return E_PATH_NOT_FOUND; }
    int get_attributes(const DosPath&, unsigned&) override { return E_PATH_NOT_FOUND; }
    int set_attributes(const DosPath&, unsigned) override { return E_PATH_NOT_FOUND; }
    int make_dir(const DosPath&) override { return E_PATH_NOT_FOUND; }
    int list(const DosPath&, std::vector<DirEntry>&) override { return E_PATH_NOT_FOUND; }
};
}  // namespace

// Weak: an ordinary definition of the same function elsewhere in the link takes its place without
// a duplicate symbol error. The same holds for the commands below.
__attribute__((weak)) std::unique_ptr<Drive> make_floppy_drive(const std::string&) {
    return std::make_unique<NoFloppy>();
}
// The comma prints first and then yields 1, the same message and result run_builtin gives for an
// unknown word.
__attribute__((weak)) int cmd_format(const std::string&) { return dos::cputs("Bad command or file name\r\n"), 1; }
__attribute__((weak)) int cmd_sys(const std::string&) { return dos::cputs("Bad command or file name\r\n"), 1; }
__attribute__((weak)) int cmd_copy(const std::string&) { return dos::cputs("Bad command or file name\r\n"), 1; }
// Unlike the other commands, this one prints nothing and reports success.
__attribute__((weak)) int cmd_mode(const std::string&) { return 0; }

}  // namespace host
