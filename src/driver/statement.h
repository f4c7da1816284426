// One statement: label field, operation dispatch, trailing operands; the
// label definition rules of the two passes; .END and .OPTION.
#pragma once

#include "driver/directive_numbers.h"

struct Assembler;
struct Operation;

/// One whole statement of the current line: the pieces below in order.
void process_statement(Assembler& as);

// The pieces of the line cycle, for whatever reads lines itself (macro
// definitions, skipped blocks, loop and structure bodies).

/// Starts a statement on the fetched line: no label, no operation, size 0
/// in pass 1; the scanner stands on the line's first character.
void begin_statement(Assembler& as);
/// Whether the line holds a statement, not a blank or "*" comment line.
bool line_has_statement(const Assembler& as);
/// label field -> [identifier | "$" digit] [":"] | "||"; leaves the
/// operation as the current token.
void read_label_field(Assembler& as);
/// Runs the operation of the current token (instruction, directive or
/// macro call) and defines the statement's label as it requires.
void dispatch_operation(Assembler& as);
/// Pass 2: a warning for anything after the statement's operands.
void check_trailing_operands(Assembler& as);
/// The operation entry named in the operation field of the line just
/// fetched, read without substitution; null for none or an unknown name.
Operation* peek_line_operation(Assembler& as);
/// The directive named there, or DIR_NONE.
DirectiveNumber peek_line_directive(Assembler& as);
/// Ends the statement: pass 1 adds its size to the location counter; pass 2
/// lists its line and then prints its pending message.
void end_statement(Assembler& as);

void directive_option(Assembler& as);
void directive_end_pass1(Assembler& as);
void directive_end_pass2(Assembler& as);
