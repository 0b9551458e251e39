; Stand-in system file for the boot tests. It checks what the boot
; sector's hand-off promises, reports on COM1 and leaves QEMU through the
; isa-debug-exit port (0F4h): 10h when every check passed, 20h + n when
; check n (A=0, B=1, ...) failed first. QEMU's status is (code << 1) | 1.
;
;   KIND 1  IO.SYS of MS-DOS up to 6: first 3 sectors at 0070:0000, entry there
;   KIND 2  IO.SYS of MS-DOS 7: first 4 sectors at 0070:0000, entry 0070:0200
;   KIND 3  KERNEL.SYS of FreeDOS: whole file at 0060:0000, entry there
;
; With SHOW_CONFIG (KIND 3) it also finds the floppy's CONFIG.SYS as a DOS
; would and prints its text on COM1 between "CONFIG.SYS:" and "END" lines.
;
; Apart from its code the file is a pattern (word at offset i holds
; (i / 2) xor 5AA5h), so a missing, misplaced or repeated sector shows.

        cpu     386
        bits    16
        org     0

%if KIND == 1
  LOADSEG  equ 0x70
  ENTRY    equ 0
  LOADED   equ 3*512
  FILESIZE equ 5*512
  PATSTART equ 0x280
%elif KIND == 2
  LOADSEG  equ 0x70
  ENTRY    equ 0x200
  LOADED   equ 4*512
  FILESIZE equ 6*512
  PATSTART equ 0x480
%elif KIND == 3
  LOADSEG  equ 0x60
  ENTRY    equ 0
  LOADED   equ 70*1024          ; more than 64 KB and than the 30 KB below 7C00h
  FILESIZE equ LOADED
%ifdef SHOW_CONFIG
  PATSTART equ 0x400
%else
  PATSTART equ 0x200
%endif
%else
  %error "KIND must be 1, 2 or 3"
%endif

BUFSEG  equ 0x3000              ; scratch: the disk's boot sector at 0, more at 200h

%macro PATTERN 2                ; words from offset %1 up to offset %2
  %assign k (%1)/2
  %rep ((%2)-(%1))/2
        dw      k ^ 0x5AA5
    %assign k k+1
  %endrep
%endmacro

%if KIND == 2
        db      "MZ"            ; Windows 95's IO.SYS starts as an EXE
        times   0x10-($-$$) db 0
        PATTERN 0x10, 0x200
        db      "BJ"            ; and holds "BJ" at 200h (inc dx, dec dx)
%endif

entry:  mov     [cs:r_ax], ax
        mov     [cs:r_bx], bx
        mov     [cs:r_cx], cx
        mov     [cs:r_dx], dx
        mov     [cs:r_di], di
        mov     [cs:r_bp], bp
        mov     [cs:r_sp], sp
        mov     [cs:r_ss], ss
        mov     [cs:r_cs], cs
        call    here
here:   pop     word [cs:r_ip]
        push    cs
        pop     ds
        cld
        mov     ax, BUFSEG
        mov     fs, ax
        mov     si, msg_name
        call    print

        ; A: entered where promised, so loaded there
        mov     al, 'A'
        cmp     word [r_cs], LOADSEG
        jne     bad
        cmp     word [r_ip], here
        jne     bad

        ; B: every promised byte arrived, in order
        mov     al, 'B'
        push    LOADSEG
        pop     es
        mov     si, PATSTART
        mov     cx, (LOADED-PATSTART)/2
        call    pattern
        jne     bad
%if KIND == 2
        mov     si, 0x10
        mov     cx, (0x200-0x10)/2
        call    pattern
        jne     bad
%endif

        ; R: the disk's own boot sector, read here for comparison
        mov     al, 'R'
        mov     word [fs:0x18], 18       ; any geometry reads sector 0
        mov     word [fs:0x1A], 2
        push    fs
        pop     es
        xor     bx, bx
        xor     ax, ax
        call    read_lba
        mov     al, 'R'
        jc      bad
        ; first data sector from the disk's BPB
        movzx   ax, byte [fs:0x10]
        mul     word [fs:0x16]
        add     ax, [fs:0x0E]
        mov     [root_start], ax
        mov     ax, [fs:0x11]
        shl     ax, 5
        add     ax, [fs:0x0B]
        dec     ax
        xor     dx, dx
        div     word [fs:0x0B]
        add     ax, [root_start]
        mov     [data_start], ax

        ; G: the BPB in memory is the disk's, with the sector's 55AA mark
        mov     al, 'G'
%if KIND == 3
        mov     bx, [r_ss]               ; FreeDOS: SS:BP points at it
        mov     di, [r_bp]
%else
        xor     bx, bx                   ; MS-DOS: still at 0:7C00h
        mov     di, 0x7C00
%endif
        mov     es, bx
        cmp     word [es:di+0x1FE], 0xAA55
        jne     bad
        add     di, 0x0B
        mov     si, 0x0B
        mov     cx, 0x24-0x0B
        fs repe cmpsb
        jne     bad

%if KIND == 1
        ; C: CH = media byte
        mov     al, 'C'
        mov     bl, [fs:0x15]
        cmp     byte [r_cx+1], bl
        jne     bad
        ; D: DL = boot drive (A:)
        mov     al, 'D'
        cmp     byte [r_dx], 0
        jne     bad
        ; E: AX:BX = first data sector
        mov     al, 'E'
        cmp     word [r_ax], 0
        jne     bad
        mov     bx, [data_start]
        cmp     [r_bx], bx
        jne     bad
        ; F: the first root directory sector at 0:0500h, this file first
        mov     al, 'F'
        push    fs
        pop     es
        mov     bx, 0x200
        mov     ax, [root_start]
        call    read_lba
        mov     al, 'F'
        jc      bad
        push    ds
        xor     si, si
        mov     ds, si
        mov     si, 0x500
        mov     di, 0x200
        mov     cx, 512
        repe    cmpsb
        pop     ds
        jne     bad
        mov     si, name_io
        mov     di, 0x200
        mov     cx, 11
        repe    cmpsb
        je      .named
        mov     si, name_ibmbio
        mov     di, 0x200
        mov     cx, 11
        repe    cmpsb
        jne     bad
.named:
        ; H: INT 1Eh points at a diskette table whose end of track is the
        ; BPB's sectors per track
        mov     al, 'H'
        xor     bx, bx
        mov     es, bx
        les     bx, [es:0x1E*4]
        mov     dl, [fs:0x18]
        cmp     [es:bx+4], dl
        jne     bad
        ; I: stack 0:7BF8h holding 0078h, 0, then the old INT 1Eh vector
        mov     al, 'I'
        cmp     word [r_ss], 0
        jne     bad
        cmp     word [r_sp], 0x7BF8
        jne     bad
        xor     bx, bx
        mov     es, bx
        cmp     dword [es:0x7BF8], 0x78
        jne     bad
        cmp     word [es:0x7BFE], 0
        je      bad
%elif KIND == 2
        ; P: BP = 7C00h
        mov     al, 'P'
        cmp     word [r_bp], 0x7C00
        jne     bad
        ; E: [BP-4] and DX:AX = first data sector
        mov     al, 'E'
        xor     bx, bx
        mov     es, bx
        movzx   ebx, word [data_start]
        cmp     [es:0x7BFC], ebx
        jne     bad
        cmp     [r_ax], bx
        jne     bad
        cmp     word [r_dx], 0
        jne     bad
        ; D: the BPB's drive field holds the boot drive (A:)
        mov     al, 'D'
        cmp     byte [es:0x7C24], 0
        jne     bad
        ; F: DI = this file's first cluster: that cluster holds our first sector
        mov     al, 'F'
        mov     cx, [r_di]
        sub     cx, 2
        jb      bad
        movzx   ax, byte [fs:0x0D]
        mul     cx
        add     ax, [data_start]
        push    fs
        pop     es
        mov     bx, 0x200
        call    read_lba
        mov     al, 'F'
        jc      bad
        push    ds
        push    LOADSEG
        pop     ds
        xor     si, si
        mov     di, 0x200
        mov     cx, 512
        repe    cmpsb
        pop     ds
        jne     bad
%else
        ; D: BL = DL = boot drive (A:)
        mov     al, 'D'
        cmp     byte [r_bx], 0
        jne     bad
        cmp     byte [r_dx], 0
        jne     bad
%ifdef SHOW_CONFIG
        ; S: the floppy's CONFIG.SYS is there and readable
        mov     al, 'S'
        call    show_config
        mov     al, 'S'
        jc      bad
%endif
%endif

        mov     si, msg_ok
        call    print
        mov     al, 0x10
        jmp     short leave

bad:    mov     [msg_bad_check], al
        mov     si, msg_bad
        call    print
        mov     al, [msg_bad_check]
        sub     al, 'A' - 0x20
leave:  out     0xF4, al
        cli
.halt:  hlt
        jmp     short .halt

; Checks CX pattern words from ES:SI on (SI = their offset in the file,
; ES = the load segment); ZF set when all match.
pattern:
        push    ax
        mov     dx, si
        shr     dx, 1
.next:  mov     ax, dx
        xor     ax, 0x5AA5
        cmp     [es:si], ax
        jne     .done
        inc     dx
        add     si, 2
        jnz     .same
        mov     ax, es
        add     ax, 0x1000
        mov     es, ax
.same:  loop    .next
        cmp     ax, ax
.done:  pop     ax
        ret

; Reads disk sector AX of drive A: to ES:BX, geometry from the disk's BPB
; at FS:0; CF on failure.
read_lba:
        pusha
        mov     di, 3
.try:   push    ax
        xor     dx, dx
        div     word [fs:0x18]
        mov     cl, dl
        inc     cl
        xor     dx, dx
        div     word [fs:0x1A]
        mov     ch, al
        mov     dh, dl
        xor     dl, dl
        mov     ax, 0x0201
        int     0x13
        pop     ax
        jnc     .ok
        dec     di
        jnz     .try
        stc
.ok:    popa
        ret

%ifdef SHOW_CONFIG
; Finds CONFIG.SYS in the root directory and prints its text (at most 2 KB,
; its clusters taken as one run, as on a freshly written floppy) between two
; marker lines; CF when it is missing, too big or cannot be read.
show_config:
        push    fs
        pop     es
        mov     ax, [root_start]
.sector:
        cmp     ax, [data_start]
        jae     .fail
        mov     bx, 0x400
        call    read_lba
        jc      .fail
        mov     di, 0x400
.entry: push    di
        mov     si, name_config
        mov     cx, 11
        repe    cmpsb
        pop     di
        je      .found
        add     di, 32
        cmp     di, 0x600
        jb      .entry
        inc     ax
        jmp     short .sector
.found: cmp     word [es:di+0x1E], 0
        jne     .fail
        mov     cx, [es:di+0x1C]
        cmp     cx, 2048
        ja      .fail
        mov     [cfg_size], cx
        mov     ax, [es:di+0x1A]
        sub     ax, 2
        jb      .fail
        movzx   dx, byte [fs:0x0D]
        mul     dx
        add     ax, [data_start]
        mov     bx, 0x600
        mov     cx, 4
.read:  call    read_lba
        jc      .fail
        inc     ax
        add     bx, 0x200
        loop    .read
        mov     si, msg_cfg
        call    print
        mov     si, 0x600
        mov     cx, [cfg_size]
.out:   jcxz    .end
        mov     al, [es:si]
        call    putc
        inc     si
        dec     cx
        jmp     short .out
.end:   mov     si, msg_end
        call    print
        clc
        ret
.fail:  stc
        ret

; Prints the character in AL on COM1.
putc:   push    dx
        mov     ah, al
        mov     dx, 0x3FD
.wait:  in      al, dx
        test    al, 0x20
        jz      .wait
        mov     al, ah
        mov     dx, 0x3F8
        out     dx, al
        pop     dx
        ret

name_config: db "CONFIG  SYS"
msg_cfg:     db 13, 10, "CONFIG.SYS:", 13, 10, 0
msg_end:     db 13, 10, "END", 13, 10, 0
cfg_size:    dw 0
%endif

; Prints the zero-ended text at DS:SI on COM1.
print:  lodsb
        or      al, al
        jz      .done
        mov     ah, al
        mov     dx, 0x3FD
.wait:  in      al, dx
        test    al, 0x20
        jz      .wait
        mov     al, ah
        mov     dx, 0x3F8
        out     dx, al
        jmp     short print
.done:  ret

%if KIND == 1
msg_name:    db "probe MS-DOS 6 IO.SYS: ", 0
name_io:     db "IO      SYS"
name_ibmbio: db "IBMBIO  COM"
%elif KIND == 2
msg_name:    db "probe MS-DOS 7 IO.SYS: ", 0
%else
msg_name:    db "probe FreeDOS KERNEL.SYS: ", 0
%endif
msg_ok:      db "OK", 13, 10, 0
msg_bad:     db "FAIL check "
msg_bad_check: db "?", 13, 10, 0

r_ax:   dw 0
r_bx:   dw 0
r_cx:   dw 0
r_dx:   dw 0
r_di:   dw 0
r_bp:   dw 0
r_sp:   dw 0
r_ss:   dw 0
r_cs:   dw 0
r_ip:   dw 0
root_start: dw 0
data_start: dw 0

        times   PATSTART-($-$$) db 0     ; fails when the code outgrows its room
        PATTERN PATSTART, FILESIZE
