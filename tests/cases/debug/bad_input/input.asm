; Debugging directives out of place and with bad operands: each line is
; reported and assembly goes on.
        .member stray,0,4,8,2
        .eos
        .stag   pair
        .member a,0,4,8,2
        .sym    inside,0,4,3
        .stag   nested,2
        .func   1
        .file   "x.c"
        .eos
        .sym    5
        .sym    v 1
        .sym    w,0,8,3,4,7
        .endblock
        .endfunc
        .func   3
        .endfunc 4
        .file   name
        .line   0
        .line   -1
here    .line   here
        .line   70000
        .block
