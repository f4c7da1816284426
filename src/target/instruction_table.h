// The TAVRIX instruction set as the assembler knows it: every mnemonic with
// its format class and opcode word, and the register names.
#pragma once

#include <cstdint>
#include <span>

struct Assembler;
struct SymbolState;

enum InstrClass : uint16_t {
  CLASS_DOUBLE_OPERAND = 0,
  CLASS_SINGLE_OPERAND = 1,
  CLASS_JUMP = 2,
  CLASS_RETI = 3,
  CLASS_EMUL_CONST0 = 4,
  CLASS_EMUL_CONST1 = 5,
  CLASS_EMUL_CONST2 = 6,
  CLASS_EMUL_CONST_M1 = 7,
  CLASS_STATUS_CARRY = 8,
  CLASS_STATUS_ZERO = 9,
  CLASS_STATUS_NEGATIVE = 10,
  CLASS_STATUS_GIE = 11,
  CLASS_ROTATE_LEFT = 12,
  CLASS_POP = 13,
  CLASS_RET = 14,
  CLASS_BRANCH = 15,
  CLASS_NOP = 16,
};

constexpr uint16_t BYTE_FORM_BIT = 0x0040;

struct InstructionRow {
  const char* mnemonic;
  InstrClass iclass;
  uint16_t opcode;
  bool word_byte;  ///< also entered with ".W" (same opcode) and ".B" (opcode | 0x0040)
};

enum RegisterClass : uint8_t { REG_ORDINARY = 0, REG_STATUS = 1, REG_CONST2 = 2 };

struct RegisterRow {
  const char* name;  ///< lower case; entered in upper case too
  uint8_t number;
  uint8_t reg_class;
};

std::span<const InstructionRow> instruction_rows();
std::span<const RegisterRow> register_rows();

/// Enters every mnemonic, with its ".W" and ".B" forms, into the operation table.
void enter_instructions(SymbolState& st);
/// Enters every register name in both spellings into the symbol table.
void enter_registers(Assembler& as);
