* references: four to a line, then on under the REF column
 .word NINE
FOUR .set 4
 .word FOUR
 .word FOUR
 .word FOUR
 .word FOUR
FIVE .set 5
 .word FIVE
 .word FIVE
 .word FIVE
 .word FIVE
 .word FIVE
NINE .set 9
 .word NINE
 .word NINE
 .word NINE
 .word NINE
 .word NINE
 .word NINE
 .word NINE
 .word NINE
 .end
