* Object code and relocation marks of instructions in the listing.
        .ref    EXT
        .globreg GR
        .text
START:  MOV     R5,R6           ; one word, no mark
        MOV.B   #1234h,R5       ; immediate extension word
        MOV     START,R5        ; symbolic: text mark
        MOV     DLAB,R5         ; data mark
        MOV     &BLAB,R5        ; uninitialized mark
        MOV     #NLAB,R5        ; named section mark
        CALL    #EXT            ; external mark
        MOV     GR,R5           ; external register mark
        MOV     R5,START        ; the destination gives the mark
        MOV     2(R5),4(R6)     ; three words
        RLA     START           ; three words, both relative
        JMP     START
$1      JNE     $1
        RETI
        .data
DLAB:   NOP
        .bss    BLAB,2
        .sect   "named"
NLAB:   NOP
        .end
