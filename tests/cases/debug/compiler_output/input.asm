; What a C compiler emits for list.c: a structure described before its
; tag, a union and an enumeration, two functions with nested blocks, a
; static and an external variable.
        .file   "src/list.c"
        .global _sum_nodes, _main, _node_count
        .sym    _head,_head,24,3,4,node        ; pointer to struct node, tag later
        .stag   node,4
        .member value,0,4,8,2
        .member next,2,24,8,2,node
        .eos
        .utag   cell,2
        .member word,0,14,11,2
        .member bytes,0,60,11,2,,2
        .eos
        .etag   state,2
        .member IDLE,0,4,16
        .member BUSY,1,4,16
        .eos

        .text
        .sym    _sum_nodes,_sum_nodes,36,2,0
_sum_nodes:
        .func   12
        CLR     R12
        .block  13
        .sym    p,4,24,4,4,node
        MOV     &_head,R13
loop    TST     R13
        JEQ     done
        .block  16
        ADD     @R13,R12
        MOV     2(R13),R13
        .endblock 18
        JMP     loop
done    .endblock 20
        .line   21
        RET
        .endfunc 22,1,2

        .sym    _main,_main,36,2,0
_main:
        .func   25
        CALL    #_sum_nodes
        MOV     R12,&_node_count
        .endfunc 27

        .sym    _node_count,_node_count,4,2,2
        .bss    _head,2
