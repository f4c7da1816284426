// The pass-1 value log.
#include "sections/value_log.h"

#include "driver/assembler.h"
#include "expr/expr_value.h"

// Called by log_value for whatever its short path can't take: a value of 16 or more, or an index
// behind the end. A LOG_SPACE value of 5 becomes the one byte 2 | 8 | 5 << 4 = 90, while 300
// becomes the byte 2 plus an element of values_.
void ValueLog::log_any_value(uint32_t v, LogKind kind) {
  if (index_ < entries_.size()) {
    entries_.resize(index_);
    // Both vectors are cut together, or the next large value would land behind stale ones and be
    // read for the wrong entry.
    values_.resize(value_index_);
  }
  ++index_;
  if (v < INLINE_LIMIT) {
    entries_.push_back(inline_entry(v, kind));
    return;
  }
  entries_.push_back(kind);
  values_.push_back(v);
  ++value_index_;
}

std::optional<uint32_t> ValueLog::next_logged_value(LogKind kind) {
  if (index_ >= entries_.size()) return std::nullopt;
  uint8_t entry = entries_[index_++];
  uint32_t v = value_of(entry);
  if (!(entry & INLINE_FLAG)) ++value_index_;
  // The entry is already consumed when its kind differs, so a conflict uses up one entry and
  // value_index_ still matches index_.
  if ((entry & KIND_MASK) != kind) return std::nullopt;
  return v;
}

std::optional<uint32_t> ValueLog::peek_logged_value(LogKind kind) const {
  if (index_ >= entries_.size()) return std::nullopt;
  uint8_t entry = entries_[index_];
  if ((entry & KIND_MASK) != kind) return std::nullopt;
  return value_of(entry);
}

uint32_t read_logged_value(Assembler& as, LogKind kind) {
  std::optional<uint32_t> v = as.sections.value_log.next_logged_value(kind);
  if (v) return *v;
  report_message(as, MSG_PASS1_PASS2_OPERAND_CONFLICT);
  return 0;
}

void checked_size_value(Assembler& as, ExprValue& e, LogKind kind) {
  if (!(e.kind & EXPR_ABS)) report_message(as, MSG_ABSOLUTE_VALUE_REQUIRED);
  if (!e.defined) report_message(as, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID);
  if (as.pass.pass_one) {
    // Logged even after a report above, so that pass 2 finds an entry for this statement.
    as.sections.value_log.log_value(e.value, kind);
    return;
  }
  std::optional<uint32_t> logged = as.sections.value_log.next_logged_value(kind);
  if (logged && *logged == e.value) return;
  report_message(as, logged ? MSG_EXPR_CHANGED_VALUES_DUE_TO_JUMP_EXPANSION : MSG_PASS1_PASS2_OPERAND_CONFLICT);
  // The range checks that follow look at the value used, so its width
  // class goes with it.
  e.value = logged.value_or(0);
  classify_width(e);
}
