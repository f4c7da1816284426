* Substitution symbols in the listing. With .sslist a line that used one
* is listed as written, with its substituted form on a "#" line below.
        .asg    R5, REG
        .asg    "B+1", A
        .asg    "C*2", B
        .asg    3, C
        MOV     REG,R6          ; substituted, listed as written
        .sslist
        MOV     REG,R6          ; REG in a comment stays
        .word   A,A
        .word   A;A
        .asg    "1 ; 2", S
        .word   S,5
        .asg    LBL, L
L       .word   L
        .asg    "MOV.B", OP
        OP      #1,REG
	OP	#2,REG		; tabs
        .string "REG"
        .asg    K, K
K       .equ    4
        .word   K
        .asg    "", E
        .word   E 7 E
        .ssnolist
        .word   A
        .drnolist
        .asg    x, Y
        .eval   A, Z
        .drlist
        .eval   A, Z
        .sslist
        .word   Z
        .end
