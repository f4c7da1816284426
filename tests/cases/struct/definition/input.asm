* A structure definition, its members' offsets, and their use.
POINT   .struct
X       .word
Y       .word
LEN     .endstruct
RECORD  .struct 4
FLAGS   .field  3
MODE    .field  6
; MODE completes FLAGS' byte and leaves one bit pending
NAME    .string 5
        .even
AT      .tag    POINT, 2
BIT     .field  1
SCALE   .double
SIZE    .endstruct
WIDE    .struct 0FFF0h
LOW     .space  20h
HIGH    .byte
        .endstruct
        .bss    P, LEN
P       .tag    POINT
        .data
        .word   P.Y, RECORD.AT.Y, SIZE
        .end
