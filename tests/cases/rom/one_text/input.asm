; A .text of 6 bytes at 0F000h; .data and .bss stay empty.
        .text   0F000h
start   MOV     R5,R6
        MOV     #1234h,R7
