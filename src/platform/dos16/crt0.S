/* The .COM program's entry, the INT 21h gate, EXEC and the INT 24h entry.
 * Tiny model: CS=DS=ES=SS, everything within one 64 KB segment. The C++
 * code is 16-bit code with 32-bit operands and addresses (g++ -m16), so
 * calls push 4-byte return addresses and ESP's upper half must stay zero. */
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        /* DOS gives a .COM all free memory; we need the whole segment. */
        movw    0x0002, %ax             /* PSP: first segment past our block */
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $0x1000, %ax
        jae     1f
        movw    $no_memory, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21
1:      movl    $__stack_top, %esp
        movl    $__bss_start, %edi
        movl    $_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        rep stosb
        calll   dos16_start             /* never returns */
        movw    $0x4C01, %ax
        int     $0x21

no_memory:
        .ascii  "Not enough memory\r\n$"

        .text
/* int dos16_int21(Regs* r): loads AX BX CX DX SI DI from *r, INT 21h,
 * stores them back; returns the carry flag (1 = DOS reported an error).
 * A critical-error handler leaving with hardretn lands right after the
 * INT with the carry set, on this same stack: r is taken from the stack. */
        .globl  dos16_int21
dos16_int21:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %ebp
        pushl   %ebp
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        int     $0x21
        movzwl  %sp, %esp               /* mov/pop keep the flags */
        popl    %ebp
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        sbbl    %eax, %eax
        negl    %eax
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

/* int dos16_exec(const char* path, void* params): EXEC 4B00h. DOS 2 lost
 * SS:SP and DS/ES across EXEC, so they are put back from CS. 0, or -1. */
        .globl  dos16_exec
dos16_exec:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %edx
        movl    24(%esp), %ebx
        movw    %sp, %cs:exec_sp
        movw    $0x4B00, %ax
        int     $0x21
        movw    %cs, %bx
        cli
        movw    %bx, %ss
        movw    %cs:exec_sp, %sp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        movzwl  %sp, %esp
        sbbl    %eax, %eax
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

/* INT 24h. DOS enters with AH bit 7 set for a failure that is not a disk
 * I/O error, AL the drive, DI's low byte the error code, BP:SI the device
 * header; SS:SP points at the INT 24h return frame, then the program's
 * AX BX CX DX SI DI BP DS ES as DOS saved them, then the return frame of
 * the program's INT 21h. The C++ side is
 *   int dos16_critical(int ax, int di, unsigned bp, unsigned si)
 * and its result goes back to DOS in AL. */
        .globl  dos16_int24
dos16_int24:
        pushal
        pushw   %ds
        pushw   %es
        movw    %ss, %cs:crit_ss
        movw    %sp, %cs:crit_sp
        movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %ss, %cx
        cmpw    %bx, %cx
        je      1f
        cli                             /* not our stack: take our own */
        movw    %bx, %ss
        movl    $crit_stack_top, %esp
        sti
1:      movzwl  %sp, %esp
        movzwl  %si, %ecx
        pushl   %ecx
        movzwl  %bp, %ecx
        pushl   %ecx
        movzwl  %di, %ecx
        pushl   %ecx
        movswl  %ax, %ecx
        pushl   %ecx
        calll   dos16_critical
crit_answer:
        cli
        movw    %cs:crit_ss, %ss
        movw    %cs:crit_sp, %sp
        sti
        movb    %al, %cs:crit_al
        popw    %es
        popw    %ds
        popal
        movb    %cs:crit_al, %al
        iret

/* [[noreturn]] void dos16_hardresume(int answer) */
        .globl  dos16_hardresume
dos16_hardresume:
        movl    4(%esp), %eax         /* crit_answer puts SS:SP back */
        jmp     crit_answer

/* [[noreturn]] void dos16_hardretn(int code): back past DOS to the
 * instruction after the program's INT 21h, with the carry set and AX the
 * code. DOS is left mid-call until the next call above 0Ch, which every
 * file call of the layer is. */
        .globl  dos16_hardretn
dos16_hardretn:
        movl    4(%esp), %eax
        movw    %ax, %cs:crit_al_word
        cli
        movw    %cs:crit_ss, %ss
        movw    %cs:crit_sp, %sp
        sti
        addw    $4+32+6, %sp            /* ES DS, pushal, INT 24h frame */
        popw    %ax
        popw    %bx
        popw    %cx
        popw    %dx
        popw    %si
        popw    %di
        popw    %bp
        popw    %ds
        popw    %es
        pushw   %bp
        movw    %sp, %bp
        orw     $1, 6(%bp)              /* carry in the saved flags */
        popw    %bp
        movw    %cs:crit_al_word, %ax
        iret

/* Test entry: raises a critical error as DOS would, with the same stack
 * frame, through INT 24h.
 *   unsigned dos16_raise_critical(int ax, int di)
 * gives the handler's answer (AL) when it returned to DOS, or 0x10000 |
 * the code when it left with hardretn. */
        .globl  dos16_raise_critical
dos16_raise_critical:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %eax
        movl    24(%esp), %edi
        clc
        pushfw
        pushw   %cs
        pushw   $2f
        pushw   %es
        pushw   %ds
        pushw   %bp
        pushw   %di
        pushw   %si
        pushw   %dx
        pushw   %cx
        pushw   %bx
        pushw   $0x5A5A
        xorw    %si, %si
        xorw    %bp, %bp
        int     $0x24
        addw    $24, %sp
        movzbl  %al, %eax
        jmp     3f
2:      movzwl  %ax, %eax               /* here by hardretn */
        jnc     3f
        orl     $0x10000, %eax
3:      movzwl  %sp, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .bss
        .balign 4
exec_sp:        .word 0
crit_ss:        .word 0
crit_sp:        .word 0
crit_al:        .byte 0
        .balign 2
crit_al_word:   .word 0
        .balign 4
crit_stack:     .space 1024
crit_stack_top:
        .section .note.GNU-stack,"",@progbits
