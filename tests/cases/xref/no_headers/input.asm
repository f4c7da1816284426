* the table under --s
START .word LOOP
LOOP .word START
 mov r4,SP
 .end
