; TICKS.COM: prints the BIOS tick count (0040:006C, 18.2 a second) in
; decimal, for timing a program in emulated time.
        org 100h
        xor ax, ax
        mov es, ax
        cli
        mov ax, [es:046Ch]
        mov dx, [es:046Eh]
        sti
        mov bx, 10
        mov si, digits_end
next:   mov cx, ax              ; dx:ax / 10, the high word first
        mov ax, dx
        xor dx, dx
        div bx
        mov di, ax
        mov ax, cx
        div bx
        add dl, '0'
        dec si
        mov [si], dl
        mov dx, di
        mov cx, ax
        or cx, dx
        jnz next
        mov dx, si
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h
digits: times 12 db 0
digits_end:
        db 13, 10, '$'
