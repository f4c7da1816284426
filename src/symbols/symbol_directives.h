// Directives that give symbols values or linkage: .set/.equ, .label and
// the .global family (.global, .globl, .def, .ref, .globreg). Pass 1
// defines and declares; pass 2 checks against pass 1 and reports.
#pragma once

#include <cstdint>

struct Assembler;
struct Statement;

/// The variant of the .global family's rows.
enum GlobalKind : uint8_t {
  GLOBAL_EITHER = 0,    ///< .global, .globl: exports a definition or imports a reference
  GLOBAL_REF = 1,       ///< .ref: imports; the name must not be defined here
  GLOBAL_DEF = 2,       ///< .def: exports; the name must be defined here
  GLOBAL_REGISTER = 3,  ///< .globreg: as .global, for a register name
};

void directive_set_pass1(Assembler& as, Statement& st);
void directive_set_pass2(Assembler& as, Statement& st);
void directive_global_pass1(Assembler& as, Statement& st);
void directive_global_pass2(Assembler& as, Statement& st);
void directive_label_pass1(Assembler& as, Statement& st);
void directive_label_pass2(Assembler& as, Statement& st);
