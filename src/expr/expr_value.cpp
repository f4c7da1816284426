// Width classes and the signed/unsigned integer sum and difference.
#include "expr/expr_value.h"

#include <array>

#include "driver/assembler.h"

namespace {

struct WidthRow {
  uint8_t width;
  int32_t lowest_negative;  ///< a negative value fits down to here (and up to 0)
  uint32_t highest;         ///< an unsigned value fits up to here
};

// A negative value fits a field down to -2^w, not -2^(w-1): fields are
// filled with either reading of their bits.
constexpr std::array<WidthRow, 4> width_rows = {{
    {5, -32, 31},
    {8, -256, 255},
    {16, -65536, 65535},
    {24, -8388608, 16777215},
}};

// Warns when left + right (same signs) or left - right (different signs)
// leaves the range; the value itself is computed modulo 2^32 regardless.
void overflow_check(Assembler& as, const ExprValue& left, const ExprValue& right) {
  bool truncated;
  if (left.negative) {
    uint32_t t = right.negative ? 0x80000001u - right.value : right.value + 0x80000001u;
    truncated = static_cast<int32_t>(left.value) < static_cast<int32_t>(t);
  } else {
    uint32_t t = right.negative ? right.value - 1 : 0xFFFFFFFFu - right.value;
    truncated = left.value > t;
  }
  if (truncated) report_message(as, MSG_W_VALUE_TRUNCATED);
}

}  // namespace

void classify_width(ExprValue& v) {
  for (const WidthRow& row : width_rows) {
    bool fits = v.negative
                    ? (static_cast<int32_t>(v.value) >= row.lowest_negative && static_cast<int32_t>(v.value) <= 0)
                    : v.value <= row.highest;
    if (fits) {
      v.width = row.width;
      return;
    }
  }
  v.width = 32;
}

void add_values(Assembler& as, ExprValue& left, const ExprValue& right) {
  if (right.value != 0) {
    if (left.negative == right.negative) {
      overflow_check(as, left, right);
    } else {
      left.negative = left.value < 0u - right.value;
    }
  }
  left.value += right.value;
  classify_width(left);
}

void subtract_values(Assembler& as, ExprValue& left, const ExprValue& right) {
  if (left.negative == right.negative) {
    left.negative = left.value < right.value;
  } else {
    overflow_check(as, left, right);
  }
  left.value -= right.value;
  classify_width(left);
}
