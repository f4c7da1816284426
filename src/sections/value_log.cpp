// The pass-1 value log.
#include "sections/value_log.h"

#include "driver/assembler.h"

void ValueLog::log_value(uint32_t v) {
  if (index_ < values_.size()) {
    values_[index_] = v;
  } else {
    values_.push_back(v);
  }
  ++index_;
}

uint32_t ValueLog::next_logged_value() {
  if (index_ >= values_.size()) return 0;
  return values_[index_++];
}

void checked_size_value(Assembler& as, ExprValue& e) {
  if (!(e.kind & EXPR_ABS)) report_message(as, MSG_ABSOLUTE_VALUE_REQUIRED);
  if (!e.defined) report_message(as, MSG_AN_IDENTIFIER_IN_THE_EXPRESSION_IS_INVALID);
  ValueLog& log = as.sections.value_log;
  if (as.pass.pass_one) {
    log.log_value(e.value);
    return;
  }
  uint32_t logged = log.next_logged_value();
  if (logged != e.value) report_message(as, MSG_EXPR_CHANGED_VALUES_DUE_TO_JUMP_EXPANSION);
  e.value = logged;
}
