; -a writes no object file. input.obj, left by an earlier run of another
; program, is not read, stays as it was and gives no image.
        .word   1
