* tavasm demonstration source: sections, instructions, data, symbols,
* a copy file and user messages. Assemble it with "make demo".
        .global START, TABLE
        .copy   "demo_defs.inc"
        .text   0F000h              ; code at its ROM address
START:  MOV     #STACK_TOP,SP       ; immediate: instruction word + extension
        MOV     #0,R4               ; 0 comes from the constant generator
        MOV     #TABLE,R5
LOOP    ADD.B   @R5+,R4             ; byte form, auto-increment
        CMP     #TABLE+COUNT,R5
        JNE     LOOP
        MOV     R4,&RESULT          ; absolute address
        CALL    #DONE
        JMP     $
DONE    RET
        .data   0200h               ; initialized data in RAM
TABLE   .byte   1, 2, 3, 4, "AB"
        .even
RESULT  .word   0
SCALE   .float  1.5
        .bss    BUFFER, 16
        .mmsg   "assembling the demonstration"
        .wmsg   "this line shows a user warning"
        .end
