; The fourth file name asks for the image without -z; it gets ".txt".
        .text   0C000h
        .word   0C0DEh
