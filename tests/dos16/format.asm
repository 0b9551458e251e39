; Stand-in FORMAT for the DOSBox tests: shows its command tail, empties
; the root directory of A: as a format would (every file, whatever its
; attributes) and ends with status 0. Built with -DKEEP_FILES it leaves
; the floppy as it is; with -DPAD=n it is n bytes longer, as big as a
; real FORMAT, for the memory tests.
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
%ifndef KEEP_FILES
        mov ah, 1Ah             ; a DTA of our own
        mov dx, dta
        int 21h
again:  mov ah, 4Eh             ; the first file left: delete it, start over
        mov cx, 07h
        mov dx, pattern
        int 21h
        jc done
        mov si, dta + 1Eh
        mov di, path + 3
copy:   lodsb
        stosb
        or al, al
        jnz copy
        mov ax, 4301h
        xor cx, cx
        mov dx, path
        int 21h
        mov ah, 41h
        mov dx, path
        int 21h
        jc done
        jmp again
done:
%endif
        mov ax, 4C00h
        int 21h
name:   db 'FORMAT ran with:$'
crlf:   db 13, 10, '$'
pattern: db 'A:\*.*', 0
path:   db 'A:\'
        times 13 db 0
dta:    times 43 db 0
%ifdef PAD
        times PAD db 0
%endif
