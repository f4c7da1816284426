* every kind of value in the cross-reference table
 .global GLOB, DECLARED
 .ref EXT
START mov #ABS,r4
 call #EXT
 mov r4,SP
 jmp START
 .data
TABLE .word START, EXT
 .sect "consts"
GLOB .word TABLE
 .bss BUF, 4
AREA .usect "vars", 8
ABS .set 5
NEG .set -2
BIG .set 1000h*100h
REL .set START+2
POS_REAL .set 2.5e1
NEG_REAL .set -0.25
_UNDER .set 1
low_case .set 7
 .copy "defs.inc"
 .word LATER, MISSING
 .end
