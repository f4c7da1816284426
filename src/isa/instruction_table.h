// The TAVRIX instruction set as the assembler knows it: every mnemonic with
// its format class and opcode word, every format class with how it places
// its operands, the bits it implies and its cycles, and the register names.
// The encoder, the cycle counter and the disassembler all read these rows.
#pragma once

#include <cstdint>
#include <span>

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

/// How a format class places its operands in the instruction word.
enum Layout : uint8_t {
  LAYOUT_FIXED,        ///< no operands: the opcode with its implied bits
  LAYOUT_TWO,          ///< source, destination
  LAYOUT_ONE,          ///< one operand in the one-operand format
  LAYOUT_JUMP,         ///< a relative jump target
  LAYOUT_DESTINATION,  ///< a destination; the implied bits give the source
  LAYOUT_ROTATE,       ///< the destination is added to itself
  LAYOUT_BRANCH,       ///< a source moved into the program counter
};

/// Groups of operand modes that decide an instruction's cycles.
enum ModeGroup : uint8_t {
  GROUP_REGISTER,  ///< reg, status_reg
  GROUP_CONSTANT,  ///< const_r2, const_r3
  GROUP_MEMORY,    ///< indexed, symbolic, absolute
  GROUP_INDIRECT,
  GROUP_AUTOINC,
  GROUP_IMMEDIATE,
  GROUP_OTHER,
  GROUP_COUNT
};

/// Cycles by the mode group of one operand.
using CycleRow = uint8_t[GROUP_COUNT];

struct FormatClass {
  InstrClass iclass;
  Layout layout;
  uint16_t implied;    ///< bits ORed into the opcode: the implied operands
  bool compares_size;  ///< a size below pass 1's moves the later symbols down
  CycleRow cycles;     ///< by operand 1's group; the two core formats have their own tables
};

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
/// The row of a format class; an unknown class is a fixed one that implies nothing.
const FormatClass& format_class(uint16_t iclass);
std::span<const RegisterRow> register_rows();

