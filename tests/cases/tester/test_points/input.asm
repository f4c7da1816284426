* Cycle counts between test points.
        .test   start of code
        MOV     R5,R6
        ADD     @R5+,R6
        SUB     #3,2(R6)
        .test   after the arithmetic
        PUSH    #4
        CALL    #SUB1
        JMP     DONE
SUB1    DADD    R5,R6
        RET
DONE    .test
        NOP
        .test   NOP ; the text is copied as written
        .end
