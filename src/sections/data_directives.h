// The data directives: .byte, .word/.int, .string, .field, .space, .float,
// .double, .even and .align. Pass 1 only sizes; pass 2 emits and lists.
#pragma once

#include <cstdint>

struct Assembler;
struct Statement;

/// The variant of the .byte, .word/.int and .string rows; .float and
/// .double carry their RealTargetFormat.
enum DataListKind : uint8_t { LIST_BYTE = 0, LIST_WORD = 1, LIST_STRING = 2 };

void directive_data_list_pass1(Assembler& as, Statement& st);  ///< .byte, .word, .string
void directive_data_list_pass2(Assembler& as, Statement& st);
void directive_real_pass1(Assembler& as, Statement& st);  ///< .float, .double
void directive_real_pass2(Assembler& as, Statement& st);
void directive_space(Assembler& as, Statement& st);
void directive_field(Assembler& as, Statement& st);
void directive_even(Assembler& as, Statement& st);
void directive_align(Assembler& as, Statement& st);
