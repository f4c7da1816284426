* $ISDEFED and $ISREG answer from the symbols pass 1 has seen at that
* point; pass 2 reads the answers back, so a symbol defined further down
* counts as undefined in both passes and the sizes agree.
        .data
EARLY   .word   $ISDEFED("EARLY"), $ISDEFED("LATER")
        .space  $ISDEFED("LATER")*4
        .byte   $ISDEFED("R5"), $ISDEFED(""), $ISREG("RX"), $ISREG("cg2")
        .space  $ISREG("RX")*4
RX      .set    R9
        .byte   $ISREG("RX"), $ISDEFED("RX")
LATER   .word   $ISDEFED("LATER")
        .end
