* The mixed program of the simulator bench: CRC-16 (polynomial 1021h,
* start value 0FFFFh) over a 64-byte table, ROUNDS times, reading the table
* with byte moves in indexed and autoincrement modes by turns, one call per
* byte and a result stored by index each round. R4 ends with the CRC of
* the last round (the bench checks it); exits with status 0.
ROUNDS  .equ    20000
        .text   0F000h
START   MOV     #0A00h,SP
        MOV     #ROUNDS,R10
        CLR     R11
OUTER   MOV     #0FFFFh,R4
        MOV     #TABLE,R5
        MOV     #32,R6
PAIR    MOV.B   @R5+,R7
        CALL    #CRCBYTE
        MOV.B   0(R5),R7
        INC     R5
        CALL    #CRCBYTE
        DEC     R6
        JNZ     PAIR
        MOV     R4,RESULTS(R11)
        INCD    R11
        AND     #0Eh,R11
        DEC     R10
        JNZ     OUTER
        MOV     R3,&01F4h

* R4 := CRC of R4 and the byte in R7 (bits 15-8 clear).
CRCBYTE SWPB    R7
        XOR     R7,R4
        MOV     #8,R8
CBIT    RLA     R4
        JNC     NOXOR
        XOR     #1021h,R4
NOXOR   DEC     R8
        JNZ     CBIT
        RET

TABLE   .byte   1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16
        .byte   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32
        .byte   33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48
        .byte   49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64

        .sect   "ram",0200h
RESULTS .word   0, 0, 0, 0, 0, 0, 0, 0
        .sect   "reset",0FFFEh
        .word   START
