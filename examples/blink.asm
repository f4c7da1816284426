* tavasm example: macros from a library (built with ar by "make demo"),
* a table made by a loop, and a structure.
        .mlib   "macros.lib"
        .global MAIN, STEPS
P1OUT   .set    0021h
LED     .set    01h

* One blink: how long the LED stays on and off.
BLINK   .struct
ON      .word
OFF     .word
BLEN    .endstruct
        .bss    CUR, BLEN       ; the blink being shown
CUR     .tag    BLINK

        .text   0F000h
MAIN    MOV     #PATTERN,R5
NEXT    MOV     @R5+,&CUR.ON
        MOV     @R5+,&CUR.OFF
        SETBITS LED,P1OUT
        DELAY   &CUR.ON
        SETBITS LED,P1OUT,clear
        DELAY   &CUR.OFF
        CMP     #PATTERN+3*BLEN,R5
        JNE     NEXT
        JMP     MAIN

        .data   0200h
PATTERN .word   100, 900        ; three blinks, BLINK records
        .word   500, 500
        .word   900, 100
* The squares of 0 to 7, one word each, made by a loop.
STEPS
        .asg    0, I
        .loop   8
        .word   I*I
        .eval   I+1, I
        .endloop
        .end
