// The data directives: .byte, .word/.int, .string, .field, .space, .float,
// .double, .even and .align. Pass 1 only sizes; pass 2 emits and lists.
#pragma once

struct Assembler;

void directive_data_list_pass1(Assembler& as);  ///< .byte, .word, .string
void directive_data_list_pass2(Assembler& as);
void directive_real_pass1(Assembler& as);  ///< .float, .double
void directive_real_pass2(Assembler& as);
void directive_space(Assembler& as);
void directive_field(Assembler& as);
void directive_even(Assembler& as);
void directive_align(Assembler& as);
