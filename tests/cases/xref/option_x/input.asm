* .option x turns the table on without -x
START .word LATER
 .option x
LATER .word START
 .end
