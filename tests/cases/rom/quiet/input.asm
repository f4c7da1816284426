; -q: the image is written, with its range message unprinted, and nothing
; goes to the console.
        .word   0FEEDh                  ; .text at 0, over "inter1"
