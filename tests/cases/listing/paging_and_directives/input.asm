* Paging at a short page length, titles, nested .NOLIST, widths and tabs.
        .length 12
        .title "First title"
        .text
start:  mov #5,r4
        .nolist
        nop
        .nolist
        nop
        .list
        nop
        .list
        mov 2(r5),4(r6)         ; three words
        .title "Second"
        .byte 1,2,3
        .option b
        .byte 4,5,6
	.word	1,2	; tabs
        .page
        .string "abcdef"
        .width 80
        .tab 4
	nop	; a long comment that goes past the width of the listing, and more text
        .tab 41
        .length 0
        .width 300
        .mnolist
        .drnolist
        .length 60
        .drlist
        .page extra
        .end
