// One statement: label field, operation dispatch, trailing operands; the
// label definition rules of the two passes; .END and .OPTION.
#pragma once

struct Assembler;

void process_statement(Assembler& as);

void directive_option(Assembler& as);
void directive_end_pass1(Assembler& as);
void directive_end_pass2(Assembler& as);
