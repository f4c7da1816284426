* Start-up: the stack at the top of RAM, .data copied from where the
* linker loads it in ROM, .bss cleared, then main. The addresses are the
* symbols the linker script defines.
        .global start
        .ref    main, __stack, __data_load, __data_start, __data_end
        .ref    __bss_start, __bss_end
        .text
start   MOV     #__stack,SP
        MOV     #__data_load,R4
        MOV     #__data_start,R5
copy    CMP     #__data_end,R5
        JHS     zero
        MOV.B   @R4+,0(R5)
        INC     R5
        JMP     copy
zero    MOV     #__bss_start,R5
clear   CMP     #__bss_end,R5
        JHS     run
        CLR.B   0(R5)
        INC     R5
        JMP     clear
run     CALL    #main
        JMP     $
