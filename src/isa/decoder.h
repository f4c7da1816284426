// Instruction decoding: one instruction word with its extension words back
// to a row of the instruction table and the operands it addresses. The
// rows are the encoder's own (target/instruction_table.h), so what one
// direction knows the other knows too. Emulated forms are preferred where
// the words fit them; text is the disassembler's business.
#pragma once

#include <cstdint>
#include <span>

#include "isa/instruction_table.h"

/// What an operand field addresses.
enum OperandKind : uint8_t {
  OPK_REGISTER,   ///< Rn
  OPK_INDEXED,    ///< x(Rn), x in an extension word
  OPK_SYMBOLIC,   ///< x(PC): an address relative to the extension word
  OPK_ABSOLUTE,   ///< &x
  OPK_INDIRECT,   ///< @Rn
  OPK_AUTOINC,    ///< @Rn+
  OPK_IMMEDIATE,  ///< #x in an extension word
  OPK_CONSTANT,   ///< #n from the constant generator (r2, r3)
  OPK_JUMP,       ///< a relative jump: `value` is the signed byte distance from the next word
};

/// The role an operand plays: it decides which source forms give its bits.
enum OperandRole : uint8_t { ROLE_SOURCE, ROLE_DESTINATION, ROLE_JUMP };

struct DecodedOperand {
  OperandKind kind = OPK_REGISTER;
  OperandRole role = ROLE_SOURCE;
  uint8_t reg = 0;
  uint8_t slot = 0;    ///< the extension word it uses (1 or 2); 0 for none
  uint16_t value = 0;  ///< the extension word, the constant, or the jump distance
};

struct DecodedInstruction {
  const InstructionRow* row = nullptr;
  bool byte_form = false;
  int word_count = 1;
  int operand_count = 0;  ///< the operands the mnemonic shows
  DecodedOperand operand[2];
};

/// Decodes the instruction that starts at words[0]. With `emulated`
/// clear only the core forms are tried. False when the word is no
/// instruction or its extension words are not all there.
bool decode_instruction(std::span<const uint16_t> words, DecodedInstruction& d, bool emulated = true);

/// The value the constant generator gives for register `reg` (2 or 3) with
/// source mode `as`; the caller has checked that the pair is a constant.
uint16_t constant_value(int reg, int as);
