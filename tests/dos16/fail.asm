; Stand-in for a FORMAT or SYS that starts, fails and says so: it leaves
; the floppy as it is and ends with exit code 1.
        org 100h
        mov ah, 09h
        mov dx, text
        int 21h
        mov ax, 4C01h
        int 21h
text:   db 'Stand-in command failed', 13, 10, '$'
