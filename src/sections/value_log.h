// The pass-1 value log: values that decide sizes, branches and counts are
// logged in pass 1 and read back in the same order in pass 2, so both
// passes take the same decisions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Assembler;
struct ExprValue;

class ValueLog {
 public:
  /// Stores a value at the read/write index and advances it.
  void log_value(uint32_t v);
  /// The value at the index, advancing it; 0 past what was logged.
  uint32_t next_logged_value();
  /// Back to the first value, for pass 2.
  void rewind() { index_ = 0; }
  size_t size() const { return values_.size(); }

 private:
  std::vector<uint32_t> values_;
  size_t index_ = 0;
};

/// For a value that decides a size or a count: reports a value that is not
/// absolute or not defined, logs it in pass 1, and in pass 2 replaces it
/// by the value pass 1 logged ("EXPR CHANGED VALUES DUE TO JUMP
/// EXPANSION" when they differ).
void checked_size_value(Assembler& as, ExprValue& e);
