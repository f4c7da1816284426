* the table under -b
START .word LOOP
LOOP .word START
 mov r4,SP
 .end
