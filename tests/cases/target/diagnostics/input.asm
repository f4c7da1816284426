* Refused operands: a statement refused in pass 1 takes no bytes, one
* refused only in pass 2 keeps the bytes pass 1 gave it.
        .text
        MOV     R5,@R6
        MOV     #R5,R6
        MOV     2(R3),R5
        MOV     2(LATE3),R5
        JMP     100h
        JMP     FAR
        MOV     LATE8,R5
        RETI    R5
        MOV     #LATE1,R5
        PUSH    #8
FAR     NOP
LATE1   .set    1
LATE3   .equ    R3
LATE8   .equ    R8
        .end
