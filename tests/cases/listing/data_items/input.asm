* Data items: one line each, or one line per statement with the options.
        .data
        .byte   1,2,3
        .word   100h,200h
        .string "ab"
        .option b,w,t
        .byte   1,2,3
        .word   100h,200h,300h,400h,500h
        .string "abcdef"
        .option f
        .byte   7,8
        .option a
        .nolist
        .word   9
        .list
        .end
