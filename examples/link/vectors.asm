* The interrupt vectors: fifteen that return at once, and the reset
* vector last. The linker script keeps the section at the top of memory.
        .ref    start
        .text
spurious RETI
        .sect   "vectors"
        .loop   15
        .word   spurious
        .endloop
        .word   start
