LAB1
 bogus r4
LAB1
 .option q
 .option a,x
 .option ab
 .wmsg "careful"
 .emsg 12
 .mmsg "note"
 .end extra
