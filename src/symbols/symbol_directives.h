// Directives that give symbols values or linkage: .set/.equ, .label and
// the .global family (.global, .globl, .def, .ref, .globreg). Pass 1
// defines and declares; pass 2 checks against pass 1 and reports.
#pragma once

struct Assembler;

void directive_set_pass1(Assembler& as);
void directive_set_pass2(Assembler& as);
void directive_global_pass1(Assembler& as);
void directive_global_pass2(Assembler& as);
void directive_label_pass1(Assembler& as);
void directive_label_pass2(Assembler& as);
