/* A .COM program: one 64 KB segment, loaded at offset 0x100 after the PSP.
   Code and data first, then zeroed data, then the heap up to the stack. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1800;

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.start)
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        __init_array_end = .;
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        _end = .;
    }
    __stack_top = 0xFFFC;
    __heap_end = __stack_top - STACK_SIZE;
    ASSERT(_end <= __heap_end, "QBOOT.COM: code, data and stack do not fit in 64 KB")
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}
