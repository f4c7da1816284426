// Instruction encoding: sizing in pass 1, encoding by format class in
// pass 2, the instruction word with its extension words and relocations,
// relative jump offsets, and the listing mark of an operand. Operands are
// parsed by operand_parser; bytes reach the section through coff/emit; the
// words of pass 1 that pass 2 takes as they are, through target/replay.
#pragma once

#include <cstdint>

struct Assembler;
struct ExprValue;
struct Operation;

/// Pass 1: parses the operands of `instruction`, sets statement_size and
/// logs it (the operand-less classes log nothing); target/replay.h may keep
/// the instruction's words for pass 2.
void size_instruction(Assembler& as, const Operation& instruction);
/// Pass 2: parses the operands again and emits the instruction, using the
/// size pass 1 logged, unless the replay emits the words pass 1 kept.
/// Returns the listing mark of its operands (blank unless one is
/// relocatable or external).
char encode_instruction(Assembler& as, const Operation& instruction);
/// A relocation an extension word needs, for add_relocation.
struct RelocationRequest {
  const ExprValue* value;  ///< the operand's value, in the operand slot
  int16_t offset;          ///< from the statement's start: 2 or 4
  uint16_t type;           ///< R_RELWORD or R_PCREL
};

/// An encoded instruction: its words, the relocations they need, and the
/// mark its listing line shows: that of the first operand whose value (or
/// index) is not absolute.
struct Encoding {
  uint16_t words[3] = {0, 0, 0};
  int word_count = 1;
  RelocationRequest relocs[2];
  int reloc_count = 0;
  char mark = ' ';
};

struct Operand;

/// The operands of an instruction as the source and destination of the
/// instruction word (either may be absent), and the bits its format class
/// implies.
struct InstructionShape {
  const Operand* source = nullptr;
  const Operand* destination = nullptr;
  int placed = 0;        ///< operands encode_words places (1: the one-operand field)
  uint16_t implied = 0;  ///< the class's own bits (the emulated instructions')
};

/// Encodes the instruction of shape `sh`, its operands in modes that fit
/// their fields: current_opcode with the mode bits and extension words of
/// the operands.
Encoding encode_shape(Assembler& as, const InstructionShape& sh);
/// Encodes current_opcode | mode_bits with the extension words of the
/// first `operand_count` operands, `word_count` words in all; reports
/// what is wrong with the operands' values.
Encoding encode_words(Assembler& as, uint16_t mode_bits, int operand_count, int word_count);
/// Records the encoding's relocations and emits its words.
void emit_encoding(Assembler& as, const Encoding& e);
/// encode_words, then emit_encoding; returns the encoding's mark.
char emit_instruction(Assembler& as, uint16_t mode_bits, int operand_count, int word_count);
/// The 10-bit offset field of a jump from `pc` (the word after the jump) to
/// `target`; reports targets out of range, odd, external or load addresses.
uint16_t jump_offset(Assembler& as, const ExprValue& target, uint32_t pc);
/// Pass 2 needs `n` bytes fewer than pass 1 logged: the symbols of the
/// current section after the statement move down by n, and the error is
/// reported.
void shrink_section_symbols(Assembler& as, uint32_t n);
