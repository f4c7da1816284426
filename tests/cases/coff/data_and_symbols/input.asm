 .global entry, external_one
 .data
table .byte 1, "AB", 2
 .word table, entry
 .word external_one
 .text
entry .word 0ABCDh
K .set 40h
 .bss buffer, 10
