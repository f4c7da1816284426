; Every range message: a section at 0 meets the one-byte area "inter1", one
; that runs past 0FFFFh meets "above", one below 0 meets "below", and of
; two sections that overlap the later is reported against the earlier,
; once. The image is written all the same.
        .word   1                       ; .text at 0
        .data   0FFF8h
        .word   1, 2, 3, 4, 5, 6        ; 4 bytes past the top
        .sect   "low", 0FFFFh<<16|0FFF0h
        .word   7, 8
        .sect   "tables", 100h
        .byte   1, 2, 3, 4, 5, 6, 7, 8
        .sect   "patch", 104h
        .word   0AA55h, 0AA55h, 0AA55h  ; over the last 4 bytes of tables
