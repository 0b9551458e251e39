// Boot sector code of our own, assembled at build time.
#pragma once

namespace boot {

// Which DOS the boot code hands over to.
enum class System {
    None,     // not a system disk: message, wait for a key, try the next boot device
    MsDos,    // MS-DOS / PC DOS up to 6: IO.SYS+MSDOS.SYS or IBMBIO.COM+IBMDOS.COM
    MsDos7,   // Windows 95's IO.SYS
    FreeDos,  // KERNEL.SYS
};

// Puts the boot code for `system` into a 512-byte boot sector, keeping its
// jump-over BPB fields (bytes 3..61) as they are, and sets the 55AA mark.
void write_boot_code(System system, unsigned char sector[512]);

}  // namespace boot
