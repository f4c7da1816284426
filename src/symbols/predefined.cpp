/*
 * Each function walks one table and hands every row to an add function; only an instruction row
 * can lead to more than one entry.
 */
#include "symbols/predefined.h"

#include <string>

#include "driver/assembler.h"
#include "driver/directives.h"
#include "isa/instruction_table.h"

void enter_directives(SymbolState& st) {
  for (const DirectiveName& d : directive_names()) add_directive(st, d.name, d.number);
}

void enter_instructions(SymbolState& st) {
  for (const InstructionRow& row : instruction_rows()) {
    add_instruction(st, row.mnemonic, row.iclass, row.opcode);
    // The .W form keeps the row's opcode and .B sets one bit, so MOV at 0x4000 gives MOV.B at
    // 0x4040.
    if (!row.word_byte) continue;
    add_instruction(st, std::string(row.mnemonic) + ".W", row.iclass, row.opcode);
    add_instruction(st, std::string(row.mnemonic) + ".B", row.iclass, row.opcode | BYTE_FORM_BIT);
  }
}

void enter_registers(Assembler& as) {
  for (const RegisterRow& row : register_rows()) add_register(as, row.name, row.number, row.reg_class);
}
