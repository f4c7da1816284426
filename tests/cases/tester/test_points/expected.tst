CLKCYC 0
PC = 0000
start of code

CLKCYC 8
PC = 000A
after the arithmetic

CLKCYC 11
PC = 0018


CLKCYC 1
PC = 001A
NOP ; the text is copied as written

