// The pass-1 value log: values that decide sizes, branches and counts are
// logged in pass 1 and read back in the same order in pass 2, so both
// passes take the same decisions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct Assembler;
struct ExprValue;

/// What logged an entry. Pass 2 reads an entry only at a statement of the
/// kind that wrote it: reading it elsewhere means the passes read other
/// text, and the value belongs to another statement.
enum LogKind : uint8_t {
  LOG_INSTRUCTION_SIZE,
  LOG_RESERVATION,   ///< .usect, .bss
  LOG_SPACE,         ///< .space
  LOG_CONDITION,     ///< .if, .elseif, .break
  LOG_LOOP_COUNT,    ///< .loop
  LOG_EVAL,          ///< .eval
  LOG_MEMBER_COUNT,  ///< a structure member's count
  LOG_SYMBOL_TEST,   ///< $ISDEFED, $ISREG
};

class ValueLog {
 public:
  /// Stores a value at the read/write index and advances it. Logging at an
  /// index rewound to drops the entries that followed it.
  void log_value(uint32_t v, LogKind kind) {
    // The usual entry (every instruction has one): at the end, and small.
    if (index_ == entries_.size() && v < INLINE_LIMIT) {
      entries_.push_back(inline_entry(v, kind));
      ++index_;
      return;
    }
    log_any_value(v, kind);
  }
  /// The value at the index, advancing it; none past what was logged or
  /// when the entry was logged by another kind of statement.
  std::optional<uint32_t> next_logged_value(LogKind kind);
  /// The value next_logged_value would give, without advancing.
  std::optional<uint32_t> peek_logged_value(LogKind kind) const;
  /// Back to the first value, for pass 2.
  void rewind() {
    index_ = 0;
    value_index_ = 0;
  }
  size_t size() const { return entries_.size(); }

 private:
  // One byte an entry: its kind, and a value below INLINE_LIMIT (every
  // instruction size, most conditions) in the same byte. A larger value
  // stands in values_, in the order of its entry.
  static constexpr unsigned KIND_BITS = 3;
  static constexpr uint8_t KIND_MASK = (1u << KIND_BITS) - 1;
  static constexpr uint8_t INLINE_FLAG = 1u << KIND_BITS;
  static constexpr unsigned VALUE_SHIFT = KIND_BITS + 1;
  static constexpr uint32_t INLINE_LIMIT = 1u << (8 - VALUE_SHIFT);
  static_assert(LOG_SYMBOL_TEST <= KIND_MASK, "every kind fits in its bits");

  static uint8_t inline_entry(uint32_t v, LogKind kind) {
    return static_cast<uint8_t>(kind | INLINE_FLAG | (v << VALUE_SHIFT));
  }
  void log_any_value(uint32_t v, LogKind kind);
  /// The value of `entry`, the one at the index.
  uint32_t value_of(uint8_t entry) const { return entry & INLINE_FLAG ? entry >> VALUE_SHIFT : values_[value_index_]; }

  std::vector<uint8_t> entries_;
  std::vector<uint32_t> values_;
  size_t index_ = 0;
  size_t value_index_ = 0;  ///< values_ of the entries before index_
};

/// Pass 2's read of the next entry for a statement of `kind`: an entry that
/// is missing or of another kind is a pass-1/pass-2 conflict, reported, and
/// reads as 0.
uint32_t read_logged_value(Assembler& as, LogKind kind);

/// For a value that decides a size or a count: reports a value that is not
/// absolute or not defined, logs it in pass 1, and in pass 2 replaces it
/// by the value pass 1 logged ("EXPR CHANGED VALUES DUE TO JUMP
/// EXPANSION" when they differ).
void checked_size_value(Assembler& as, ExprValue& e, LogKind kind);
