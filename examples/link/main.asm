* The program: sends a greeting on the serial port, then counts.
        .global main
        .ref    putc, count
        .text
main    MOV     #hello,R12
next    MOV.B   @R12+,R15
        TST.B   R15
        JZ      done
        CALL    #putc
        JMP     next
done    INC     &count
        JMP     done
        .data
hello   .string "hello"
        .byte   13, 10, 0
