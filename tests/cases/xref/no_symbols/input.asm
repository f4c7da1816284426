* registers are no symbols of the table: none to list
 mov r4,R5
 push SP
 .end
