; Stand-in SYS for the DOSBox tests: leaves the marker A:\SYS.RAN holding
; its command tail, to show that it ran after FORMAT.
        org 100h
        mov ah, 3Ch
        xor cx, cx
        mov dx, marker
        int 21h
        jc .out
        mov bx, ax
        mov ah, 40h
        xor cx, cx
        mov cl, [80h]
        mov dx, 81h
        int 21h
        mov ah, 3Eh
        int 21h
.out:   mov ax, 4C00h
        int 21h
marker: db 'A:\SYS.RAN', 0
