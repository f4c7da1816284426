* SETBITS bits,port: sets the bits of a byte port, and clears them with
* clear given as a third argument.
SETBITS .macro  bits,port,clear
        .if     $symlen(clear) = 0
        BIS.B   #bits,&port
        .else
        BIC.B   #bits,&port
        .endif
        .endm
