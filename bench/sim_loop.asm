* The register loop of the simulator bench: ADD, XOR, DEC and JNZ on
* registers only, 65535 times round the inner loop for each of 300 outer
* rounds (about 79 million instructions, 98 million cycles). bench/sim_floor runs the same
* image. Exits with status 0.
        .text   0F000h
START   MOV     #300,R7
OUTER   MOV     #0FFFFh,R5
INNER   ADD     R5,R4
        XOR     R4,R6
        DEC     R5
        JNZ     INNER
        DEC     R7
        JNZ     OUTER
        MOV     R3,&01F4h
        .sect   "reset",0FFFEh
        .word   START
