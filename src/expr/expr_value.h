// The value of an expression: a 32-bit integer with a separate sign flag, or
// a real, with its width class and relocation attributes; and the integer
// sum and difference that keep the sign flag right.
#pragma once

#include <cstdint>

#include "expr/real.h"

struct Assembler;
struct Section;
struct Symbol;

/// Relocation kind bits. EXPR_REAL never combines with another bit;
/// EXPR_LOAD only modifies EXPR_RELOC.
enum ExprKind : uint8_t {
  EXPR_ABS = 0x01,
  EXPR_REAL = 0x02,
  EXPR_EXTERN = 0x04,
  EXPR_RELOC = 0x08,
  EXPR_LOAD = 0x10,
};

/// The result of an evaluation and one slot of the operand stack. A
/// default-constructed value is a fresh slot: absolute 0, width 16, defined.
/// The fields are ordered so that no padding falls between them but before
/// the pointers: a slot is 48 bytes, copied in three 16-byte moves. The
/// evaluator hands its result over field by field (take_value below): a
/// new field is copied there too, and expr_value_test.cpp, which lists
/// every field, fails to build until it is.
struct ExprValue {
  uint32_t value = 0;
  uint32_t aux = 0;            ///< the symbol term's auxiliary value (register class)
  int32_t reloc_count = 0;     ///< relocatable terms added minus those subtracted
  Real real{};                 ///< the value when `kind` is EXPR_REAL
  bool negative = false;       ///< read `value` as two's complement; clear: unsigned
  uint8_t width = 16;          ///< 5, 8, 16, 24 or 32: the smallest field that holds it
  uint8_t kind = EXPR_ABS;
  bool is_register = false;    ///< a term is a register symbol
  bool defined = true;         ///< every symbol term is defined at this point of the pass
  /// Every term is a number, a string, a real or a predefined register, so
  /// the value is the same in both passes and wherever it stands. Only
  /// those terms set it and an operator keeps it only when each operand
  /// has it; any other term (a symbol, "$", a built-in, a kind added later)
  /// leaves it clear, as a fresh value has it.
  bool constant_only = false;
  Symbol* symbol = nullptr;    ///< the symbol whose relocation the value carries
  Section* section = nullptr;  ///< the section a relocatable value is relative to
};
static_assert(sizeof(ExprValue) <= 48, "an operand stack slot stays within 48 bytes");

/// A fresh value. Copying this constant is cheaper than copying a
/// temporary `ExprValue{}`: the temporary's fields are stored one by one
/// and then read back as a whole before the stores have settled.
inline constexpr ExprValue blank_value{};

/// result = v, field by field. The evaluator's terms are stored into their
/// slot one field at a time: a copy of the whole slot would read them back
/// in pieces larger than the stores, and wait until those have settled.
inline void take_value(ExprValue& result, const ExprValue& v) {
  result.value = v.value;
  result.aux = v.aux;
  result.reloc_count = v.reloc_count;
  result.real = v.real;
  result.negative = v.negative;
  result.width = v.width;
  result.kind = v.kind;
  result.is_register = v.is_register;
  result.defined = v.defined;
  result.constant_only = v.constant_only;
  result.symbol = v.symbol;
  result.section = v.section;
}

/// The 32-bit integer that a real shares its storage with: its first two
/// mantissa words. A real value's `value` always holds it, so whatever reads
/// the integer of a real (listing, object symbols, widths) reads these bits.
constexpr uint32_t real_storage_word(const Real& r) {
  return static_cast<uint32_t>(r.mantissa[0]) | static_cast<uint32_t>(r.mantissa[1]) << 16;
}
/// Makes `v` the real `r`.
inline void set_real(ExprValue& v, const Real& r) {
  v.real = r;
  v.value = real_storage_word(r);
  v.kind = EXPR_REAL;
}

/// Sets `width` from the value and its sign flag.
void classify_width(ExprValue& v);
/// left += right with sign tracking; warns "WARNING - VALUE TRUNCATED" when
/// the sum leaves the range the flag and 32 bits can express.
void add_values(Assembler& as, ExprValue& left, const ExprValue& right);
/// left -= right, likewise.
void subtract_values(Assembler& as, ExprValue& left, const ExprValue& right);
/// The unsigned 32-bit sum a + b does not wrap.
constexpr bool fits_unsigned_sum(uint32_t a, uint32_t b) { return 0xFFFFFFFFu - b >= a; }
