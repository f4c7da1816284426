; Sections at their origins, in header order: .text, .data, .bss, then the
; named ones in the order they were made. Sections without data get no
; address line and count as uninitialized.
        .text   1000h
        .byte   0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16   ; 17 bytes: 16 on a line, then 1
        .data   2000h
        .word   0ABCDh, 1
        .bss    buffer, 20h
        .sect   "vectors", 0FFE0h
        .word   1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16     ; up to 0FFFFh, the top
        .sect   "empty", 3000h
stack   .usect  "stack", 40h, 0E000h
        .sect   "eightchr", 4000h
        .string "ROM"
        .even
