// The name hash of the chained tables.
#include "symbols/hash_table.h"

int hash_name(std::string_view text) {
  if (text.empty()) return 0;
  uint32_t h = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[0])));
  for (size_t i = 1; i < text.size(); ++i) {
    h = 2 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
  }
  int32_t r = static_cast<int32_t>(h) % HASH_BUCKETS;  // truncating: keeps the sign of h
  return r < 0 ? -r : r;
}

std::string_view folded_upper(std::string_view text, std::string& buffer) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') {
      buffer.assign(text);
      fold_upper(buffer);
      return buffer;
    }
  }
  return text;
}

void fold_upper(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}
