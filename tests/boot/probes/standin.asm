; Stand-in for a system file that the boot sector never runs (MSDOS.SYS of
; MS-DOS up to 6, COMMAND.COM): only its presence and place matter.
        db      "quillboot boot test stand-in file", 13, 10, 26
        times   1024-($-$$) db 0
