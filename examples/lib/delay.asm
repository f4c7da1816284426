* DELAY count: waits count passes of a two-instruction loop, counted in
* R15; count is any source operand (#1000, &TIME, R6). The label wait? is
* local to each expansion: every call gets its own.
DELAY   .macro  count
        MOV     count,R15
wait?   DEC     R15
        JNE     wait?
        .endm
