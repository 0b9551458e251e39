; Boot sector of a quillboot floppy.
;
; Assembled once per system with -DSYSTEM=n:
;   0  no system: message, key, next boot device
;   1  MS-DOS / PC DOS up to 6 (IO.SYS or IBMBIO.COM first in the root)
;   2  MS-DOS 7 (Windows 95's IO.SYS, found in the root directory)
;   3  FreeDOS (KERNEL.SYS, found in the root and loaded whole)
;
; Only bytes 0..2 and 62..511 of the output are used: the BIOS parameter
; block in between is FORMAT's and stays as it is on the disk. All disk
; geometry is read from that BPB in memory, never assumed.
;
; Every disk read goes through read_sector, which tries five times with a
; drive reset in between; a read that still fails, or a missing system
; file, prints a short message (screen and COM1), waits for a key and
; asks the BIOS to boot again.

        cpu     8086
        bits    16
        org     0x7C00

%ifndef SYSTEM
  %error "SYSTEM must be defined (0..3)"
%endif

; BPB fields, addressed from BP = 7C00h (SS-relative, SS = the BPB's segment)
%define bps       bp+0x0B        ; bytes per sector (word)
%define spc       bp+0x0D        ; sectors per cluster (byte)
%define reserved  bp+0x0E        ; reserved sectors (word)
%define nfats     bp+0x10        ; number of FATs (byte)
%define rootents  bp+0x11        ; root directory entries (word)
%define media     bp+0x15        ; media descriptor (byte)
%define spf       bp+0x16        ; sectors per FAT (word)
%define spt       bp+0x18        ; sectors per track (word)
%define heads     bp+0x1A        ; heads (word)
%define hidden    bp+0x1C        ; hidden sectors (low word used: floppies)
%define drive     bp+0x24        ; BIOS drive; set here from DL at boot

; First data sector (the start of cluster 2), kept below the BPB.
; MS-DOS 7's IO.SYS reads it as a dword at [BP-4] (described in FreeDOS's
; boot/oemboot.asm notes on Win9x: "[bp-4] = the starting (LBA) sector of
; cluster 2"). The MS-DOS 6 hand-off keeps the saved INT 1Eh vector there
; instead, so that variant keeps it lower.
%if SYSTEM == 1
  %define data_lo  bp-10
%else
  %define data_lo  bp-4
  %define data_hi  bp-2
%endif

%if SYSTEM == 3
  ; FreeDOS: the kernel is loaded at 0060:0000 and may be longer than the
  ; 30 KB below 7C00h, so this sector first moves itself to RELSEG:7C00h
  ; (linear 27C00h) and keeps its stack and buffers there.
  RELSEG   equ 0x2000
  LOADSEG  equ 0x0060            ; FreeDOS boot/boot.asm: LOADSEG 0x0060
  LOADEND  equ 0x2700            ; kernel must end below 27000h (stack above)
  DIRBUF   equ 0x7E00            ; one root directory sector, then the FAT
%else
  DIRBUF   equ 0x0500            ; MS-DOS 4 msboot.asm: directory sector at 00500h
  BIOSOFF  equ 0x0700            ; IO.SYS at 0070:0000 (msboot.asm BIOSEG 70h)
%endif

start:  jmp     short entry
        nop
        times   0x3E-($-$$) db 0 ; BPB: written by FORMAT, kept by SYS

entry:  cli
        cld
        xor     ax, ax
        mov     ss, ax
        mov     sp, 0x7C00
        mov     ds, ax
        mov     es, ax
        mov     bp, sp
        mov     [drive], dl      ; the drive the BIOS booted from
        ; (the 11 bytes from 7C3Eh on are done with from here: the MS-DOS
        ; variant puts its copy of the diskette parameter table over them)

%if SYSTEM == 1
        ; MS-DOS 4 msboot.asm: the boot sector saves the INT 1Eh vector
        ; (diskette parameter table) on its stack (pushes DS, SI, SS, BX:
        ; the old vector, then the vector's address 0:78h), copies the 11
        ; byte table to 0:7C3Eh with End Of Track set to the BPB's
        ; sectors per track, points INT 1Eh at the copy, and resets the disk.
        mov     bx, 0x1E*4
        lds     si, [bx]
        push    ds
        push    si
        push    ss
        push    bx
        mov     di, 0x7C3E
        mov     cx, 11
        rep     movsb
        push    es
        pop     ds
        mov     cl, [spt]
        mov     [di-7], cl       ; table byte 4: end of track
        mov     word [bx], 0x7C3E
        mov     [bx+2], ax
%endif
        sti

%if SYSTEM == 0
        mov     si, msg_nosys
        call    print
        xor     ah, ah
        int     0x16             ; wait for a key
        int     0x18             ; BIOS: try the next boot device
        int     0x19             ; older BIOSes: boot again
%else

%if SYSTEM == 3
        ; move this sector out of the kernel's way and go on there
        mov     si, bp
        mov     di, bp
        mov     ax, RELSEG
        mov     es, ax
        mov     cx, 256
        rep     movsw
        mov     ds, ax
        cli
        mov     ss, ax
        sti
        push    ax
        mov     ax, moved
        push    ax
        retf
moved:
%endif
        xor     ah, ah           ; reset the drive before the first read
        mov     dl, [drive]
        int     0x13

        ; root directory start = hidden + reserved + FATs * sectors per FAT
        mov     al, [nfats]
        cbw
        mul     word [spf]
        add     ax, [reserved]
        add     ax, [hidden]
        mov     di, ax
        ; root directory length in sectors, rounded up
        mov     ax, [rootents]
        mov     cl, 5
        shl     ax, cl
        add     ax, [bps]
        dec     ax
        xor     dx, dx
        div     word [bps]
        mov     cx, ax           ; CX = root sectors
        add     ax, di
%if SYSTEM == 1
        push    ax               ; [bp-10] first data sector
%else
        cwd                      ; high word: 0 (a floppy's sector numbers are small)
        push    dx               ; [bp-2]
        push    ax               ; [bp-4] first data sector
%endif
        xchg    ax, di           ; AX = first root directory sector

%if SYSTEM == 1
        ; MS-DOS 4 msboot.asm: the first directory sector goes to 00500h,
        ; and the first entry must be the BIOS file (IO.SYS or IBMBIO.COM).
        mov     bx, DIRBUF
        call    read_sector
        mov     di, bx
        mov     si, name_io
        call    match_entry
        je      .bios_found
        mov     si, name_ibmbio
        call    match_entry
        jne     no_system
.bios_found:
        ; msboot.asm IBMLOADSIZE equ 3: the first 3 sectors of the BIOS
        ; file, which lies contiguous from the first data sector, go to
        ; 0070:0000; that much loads the rest itself.
        mov     ax, [data_lo]
        mov     bx, BIOSOFF
        mov     cx, 3
.load:  call    read_sector
        inc     ax
        add     bx, [bps]
        loop    .load
        ; msboot.asm "IBMINIT requires": DL = INT 13h drive we booted from,
        ; CH = media byte, AX:BX = first data sector (AX high, BX low);
        ; the BPB stays at 0:7C00h, the directory sector at 0:0500h, and
        ; SS:SP = 0:7BF8h with the old INT 1Eh vector at 0:7BFCh.
        pop     bx
        xor     ax, ax
        mov     ch, [media]
        mov     dl, [drive]
        jmp     0x0070:0x0000
%else
        ; search the root directory, one sector at a time, for the file
.next_sector:
        mov     bx, DIRBUF
        call    read_sector
        mov     di, bx
.next_entry:
        cmp     byte [di], 0     ; end of the directory
        je      no_system
        mov     si, filename
        call    match_entry
        je      found
        add     di, 32
        mov     dx, bx
        add     dx, [bps]
        cmp     di, dx
        jb      .next_entry
        inc     ax
        loop    .next_sector
        jmp     no_system

found:  mov     ax, [di+0x1A]    ; first cluster
%if SYSTEM == 2
        ; Windows 95's boot sector loads the first 4 sectors of IO.SYS to
        ; 0070:0000 and enters it at 0070:0200h. Registers, from the Win9x
        ; notes in FreeDOS's boot/oemboot.asm: BP = 7C00h (the BPB, drive
        ; at [BP+24h]), [BP-4] = first data sector, DI = IO.SYS's first
        ; cluster, DX:AX = first data sector.
        push    ax
        call    cluster_lba
        mov     bx, BIOSOFF
        mov     cx, 4
.load:  call    read_sector
        inc     ax
        add     bx, [bps]
        loop    .load
        pop     di
        mov     ax, [data_lo]
        mov     dx, [data_hi]
        jmp     0x0070:0x0200
%else
        ; FreeDOS: read the whole FAT, then load the file cluster by cluster
        push    ax
        mov     ax, [reserved]
        add     ax, [hidden]
        mov     cx, [spf]
        mov     bx, DIRBUF
.fat:   call    read_sector
        inc     ax
        add     bx, [bps]
        loop    .fat
        pop     si               ; SI = current cluster
        mov     ax, LOADSEG
        mov     es, ax
.cluster:
        cmp     si, 2
        jb      no_system        ; a broken chain
        mov     ax, si
        call    cluster_lba
        mov     cl, [spc]
        xor     ch, ch
.sector:
        mov     dx, es
        cmp     dx, LOADEND
        jae     no_system        ; too large for memory
        xor     bx, bx
        call    read_sector
        inc     ax
        push    cx
        mov     cl, 4
        mov     bx, [bps]
        shr     bx, cl
        pop     cx
        add     dx, bx
        mov     es, dx
        loop    .sector
        ; next cluster from the FAT12 entry at cluster * 1.5
        mov     bx, si
        shr     bx, 1
        mov     ax, [DIRBUF+bx+si]
        test    si, 1
        jz      .even
        mov     cl, 4
        shr     ax, cl
.even:  and     ah, 0x0F
        mov     si, ax
        cmp     ax, 0x0FF8
        jb      .cluster
        ; FreeDOS kernel.asm takes the boot drive from BL ("mov byte
        ; [_BootDrive],bl") and boot/boot.asm enters it at 0060:0000; DL
        ; holds the drive too, and SS:BP points at this boot sector.
        mov     bl, [drive]
        mov     dl, bl
        jmp     LOADSEG:0x0000
%endif

; AX = cluster -> AX = its first sector
cluster_lba:
        dec     ax
        dec     ax
        mov     dl, [spc]
        xor     dh, dh
        mul     dx
        add     ax, [data_lo]
        ret
%endif

; Compares the 11-byte name at DS:SI with the entry at ES:DI; ZF = match.
match_entry:
        push    di
        push    cx
        mov     cx, 11
        repe    cmpsb
        pop     cx
        pop     di
        ret

; Reads sector AX (counted from the disk's start) to ES:BX. Five tries,
; resetting the drive after each failure, then gives up with a message.
read_sector:
        push    ax
        push    cx
        push    dx
        push    si
        mov     si, 5
.try:   push    ax
        xor     dx, dx
        div     word [spt]
        mov     cx, dx
        inc     cx               ; CL = sector (1-based)
        xor     dx, dx
        div     word [heads]
        mov     ch, al           ; cylinder low bits
        ror     ah, 1
        ror     ah, 1
        or      cl, ah           ; cylinder bits 8-9
        mov     dh, dl           ; head
        mov     dl, [drive]
        mov     ax, 0x0201
        int     0x13
        pop     ax
        jnc     .done
        dec     si
        jz      disk_error
        push    ax
        xor     ah, ah
        mov     dl, [drive]
        int     0x13
        pop     ax
        jmp     short .try
.done:  pop     si
        pop     dx
        pop     cx
        pop     ax
        ret

no_system:
        mov     si, msg_nosys
        jmp     short fail
disk_error:
        mov     si, msg_diskerr
fail:   push    ss               ; SS is this sector's segment (CS may be 07C0h)
        pop     ds
        call    print
        xor     ah, ah
        int     0x16             ; wait for a key
%if SYSTEM == 1
        ; put the BIOS's diskette table back before booting again
        xor     ax, ax
        mov     ds, ax
        les     ax, [0x7BFC]
        mov     [0x78], ax
        mov     [0x7A], es
%endif
        int     0x19
%endif

; Prints the zero-ended text at DS:SI on the screen and on COM1.
print:  lodsb
        or      al, al
        jz      .done
        push    ax
        mov     ah, 0x0E
        mov     bx, 7
        int     0x10
        mov     dx, 0x3FD        ; COM1 line status: wait (bounded) for
        mov     cx, 0x4000       ; the transmitter to be empty
.wait:  in      al, dx
        test    al, 0x20
        loopz   .wait
        pop     ax
        mov     dl, 0xF8         ; COM1 data
        out     dx, al
        jmp     short print
.done:  ret

%if SYSTEM == 0
msg_nosys:   db "Not a system disk: this floppy cannot start the PC.", 13, 10
             db "Remove it and press a key to start from the next drive.", 13, 10, 0
%else
msg_nosys:   db "System file missing", 13, 10, 0
msg_diskerr: db "Disk read error", 13, 10, 0
  %if SYSTEM == 1
name_io:     db "IO      SYS"
name_ibmbio: db "IBMBIO  COM"
  %elif SYSTEM == 2
filename:    db "IO      SYS"
  %else
filename:    db "KERNEL  SYS"
  %endif
%endif

        times   510-($-$$) db 0  ; fails to assemble when the code is too big
        dw      0xAA55
