// One statement: label field, operation dispatch, trailing operands; the
// label definition rules of the two passes; .END and .OPTION. The record a
// statement carries is in driver/statement_record.h.
#pragma once

#include "driver/directive_numbers.h"

struct Assembler;
struct Operation;
struct Statement;

/// One whole statement of the current line: the pieces below in order,
/// with a record of its own.
void process_statement(Assembler& as);

// The pieces of the line cycle, for whatever reads lines itself (macro
// definitions, skipped blocks, loop and structure bodies).

/// Starts a statement on the fetched line: a record with no label and no
/// operation, at the location counter, listed as a source line; size 0 in
/// pass 1; the scanner stands on the line's first character.
Statement begin_statement(Assembler& as);
/// Whether the line holds a statement, not a blank or "*" comment line.
bool line_has_statement(const Assembler& as);
/// label field -> [identifier | "$" digit] [":"] | "||"; leaves the
/// operation as the current token.
void read_label_field(Assembler& as, Statement& st);
/// Runs the operation of the current token (instruction, directive or
/// macro call) and defines the statement's label as it requires. A
/// directive's handler gets the record with its row's listing policy and
/// variant on it; an instruction leaves its encoder's mark there.
void dispatch_operation(Assembler& as, Statement& st);
/// Pass 2: a warning for anything after the statement's operands.
void check_trailing_operands(Assembler& as);
/// The operation entry named in the operation field of the line just
/// fetched, read without substitution; null for none or an unknown name.
Operation* peek_line_operation(Assembler& as);
/// The directive named there, or DIR_NONE.
DirectiveNumber peek_line_directive(Assembler& as);
/// Ends the statement: pass 1 adds its size to the location counter; pass 2
/// lists the current line as the record says and then prints its pending
/// message.
void end_statement(Assembler& as, const Statement& st);

void directive_option(Assembler& as, Statement& st);
void directive_end_pass1(Assembler& as, Statement& st);
void directive_end_pass2(Assembler& as, Statement& st);
