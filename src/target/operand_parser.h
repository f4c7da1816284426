// Instruction operands: the addressing modes, the operand slots and the
// parsing of one operand into a mode. Sizing and encoding (encoder.h) read
// the modes; the expression inside an operand is the evaluator's.
#pragma once

#include <cstdint>

#include "expr/expr_value.h"

struct Assembler;

/// Addressing modes. Each is one bit, so that a format class accepts a set.
enum OperandMode : uint16_t {
  MODE_REG = 0x0001,          ///< Rn
  MODE_STATUS_REG = 0x0002,   ///< r2, sr, cg1 used as a register
  MODE_CONST_R2 = 0x0004,     ///< constant generator 1; value holds the As bits
  MODE_CONST_R3 = 0x0008,     ///< constant generator 2; value holds the As bits
  MODE_INDEXED = 0x0010,      ///< x(Rn): value is x, index is Rn
  MODE_SYMBOLIC = 0x0020,     ///< a relocatable address, program-counter relative
  MODE_INDIRECT = 0x0040,     ///< @Rn
  MODE_AUTOINC = 0x0080,      ///< @Rn+
  MODE_IMMEDIATE = 0x0100,    ///< #expr
  MODE_ABSOLUTE = 0x0200,     ///< &expr, a bare absolute expression, or x(r2)
  MODE_LOCAL_LABEL = 0x0400,  ///< $n; value holds the digit
  MODE_JUMP_TARGET = 0x0800,  ///< set by the jump encoder for a symbolic target
  MODE_UNRESOLVED = 0x1000,   ///< not known yet; sized with an extension word
  MODE_NO_OPERAND = 0x2000,   ///< the operand field had ended
  MODE_INVALID = 0x4000,      ///< parse failed; the diagnostic has been reported
};

constexpr uint16_t MODES_REGISTER = MODE_REG | MODE_STATUS_REG;
constexpr uint16_t MODES_CONSTANT = MODE_CONST_R2 | MODE_CONST_R3;
/// Memory operands addressed through an extension word.
constexpr uint16_t MODES_MEMORY = MODE_INDEXED | MODE_SYMBOLIC | MODE_ABSOLUTE;
/// Modes that need one extension word.
constexpr uint16_t MODES_EXTENSION = MODES_MEMORY | MODE_IMMEDIATE | MODE_UNRESOLVED;

/// As bits of the constant-generator operands.
enum ConstantAs : uint8_t { AS_0 = 0, AS_1 = 1, AS_2 = 2, AS_3 = 3 };

struct Operand {
  ExprValue value;         ///< the operand expression (the As bits for a constant mode)
  ExprValue index;         ///< the expression inside the parentheses of x(Rn)
  bool has_index = false;  ///< `index` holds an expression
  uint16_t mode = 0;
};

/// operand -> (end) | "@" expr ["+"] | "$"digit | ["#" | "&"] expr ["(" expr ")"]
/// Parses operand `i` (1 or 2) from the current token, leaving the token
/// after it current; operand 2 must be preceded by a comma. Fills
/// as.target.operand[i] and returns its mode.
uint16_t parse_operand(Assembler& as, int i);
