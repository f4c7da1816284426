// Case folding of a name in place, a byte at a time.
#include "symbols/name_words.h"

void fold_upper(char* text, size_t size) {
  for (char* c = text; c < text + size; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
}
