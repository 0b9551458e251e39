; Stand-in FORMAT for the DOSBox tests: shows its command tail and ends
; with status 0, leaving the floppy as it is.
        org 100h
        mov ah, 09h
        mov dx, name
        int 21h
        xor bx, bx
        mov bl, [80h]
        mov byte [81h + bx], '$'
        mov ah, 09h
        mov dx, 81h
        int 21h
        mov ah, 09h
        mov dx, crlf
        int 21h
        mov ax, 4C00h
        int 21h
name:   db 'FORMAT ran with:$'
crlf:   db 13, 10, '$'
