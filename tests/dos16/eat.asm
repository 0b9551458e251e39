; Stand-in for the resident programs of a full PC, for the DOSBox tests:
; "EAT n" stays resident holding all free memory but about n KB, so the
; next program gets only that much.
        org 100h
        mov si, 81h
        xor bx, bx
parse:  lodsb
        cmp al, 13
        je done
        sub al, '0'
        jb parse
        cmp al, 9
        ja parse
        mov cx, bx              ; bx = bx * 10 + digit
        shl bx, 3
        add bx, cx
        add bx, cx
        xor ah, ah
        add bx, ax
        jmp parse
done:   mov cl, 6               ; KB to paragraphs
        shl bx, cl
        mov ax, [2]             ; first segment past our block
        mov dx, cs
        sub ax, dx              ; paragraphs we hold
        sub ax, bx
        jb small
        cmp ax, 20h
        jae keep
small:  mov ax, 20h             ; never less than this program itself
keep:   mov dx, ax
        mov ax, 3100h
        int 21h
