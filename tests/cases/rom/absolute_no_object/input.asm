; -a writes no object file, so there is none to make the image from.
        .word   1
