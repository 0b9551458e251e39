; Boot sector of the second boot device in the no-system test: reaching it
; shows that the floppy's boot code, after its key, let the BIOS go on.
        cpu     8086
        bits    16
        org     0x7C00
        xor     ax, ax
        mov     ds, ax
        mov     si, msg
.next:  lodsb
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
        jmp     short .next
.done:  mov     al, 0x10
        out     0xF4, al
        cli
        hlt
msg:    db      "next boot device started", 13, 10, 0
        times   510-($-$$) db 0
        dw      0xAA55
