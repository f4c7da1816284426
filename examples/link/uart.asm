* The serial port: putc waits until the transmitter is free, then sends
* the low byte of R15; count and sent are the program's counters.
        .global putc, count
IFG2    .set    0003h
UCTXIFG .set    02h
UCTXBUF .set    0067h
        .text
putc    BIT.B   #UCTXIFG,&IFG2
        JZ      putc
        MOV.B   R15,&UCTXBUF
        INC     sent
        RET
        .bss    count,2
        .bss    sent,2
