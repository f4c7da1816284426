* tavsim example: prints a greeting in capitals through the host register
* PUTC and ends through EXIT; the test_ routines check its routines one by
* one (tavsim --test shout.obj).
PUTC    .set    01F0h
EXIT    .set    01F4h
        .global test_strlen, test_upper, test_upper_leaves_others

        .text   0F000h
MAIN    MOV     #0A00h,SP
        MOV     #GREET,R12
        CALL    #PUTS_UPPER
        MOV     #0,&EXIT

* Prints the zero-ended string at R12 in capitals.
PUTS_UPPER
        MOV.B   @R12+,R13
        TST.B   R13
        JEQ     PDONE
        CALL    #UPPER
        MOV.B   R13,&PUTC
        JMP     PUTS_UPPER
PDONE   RET

* R13 in capitals when it is a small letter.
UPPER   CMP.B   #'a',R13
        JLO     UDONE
        CMP.B   #'z'+1,R13
        JHS     UDONE
        SUB.B   #20h,R13
UDONE   RET

* R14 := the length of the zero-ended string at R12.
STRLEN  CLR     R14
SLOOP   TST.B   0(R12)
        JEQ     SDONE
        INC     R12
        INC     R14
        JMP     SLOOP
SDONE   RET

* The tests: each returns to pass, or writes a value other than 0 to EXIT.
test_strlen
        MOV     #GREET,R12
        CALL    #STRLEN
        CMP     #15,R14
        JNE     FAIL
        RET
test_upper
        MOV.B   #'q',R13
        CALL    #UPPER
        CMP.B   #'Q',R13
        JNE     FAIL
        RET
test_upper_leaves_others
        MOV.B   #'!',R13
        CALL    #UPPER
        CMP.B   #'!',R13
        JNE     FAIL
        RET
FAIL    MOV     #1,&EXIT

GREET   .byte   "hello, tavsim!", 10, 0

        .sect   "reset",0FFFEh
        .word   MAIN
