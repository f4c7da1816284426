// The name hash of the chained tables.
#include "symbols/hash_table.h"

#include <cstdlib>
#include <new>

#include "base/real_host.h"

namespace {

constexpr size_t HUGE_PAGE = size_t{2} << 20;

}  // namespace

void* allocate_slot_bytes(size_t bytes) {
  if (bytes >= HUGE_PAGE) {
    // aligned_alloc wants a size that is a multiple of the alignment, so 3 MiB becomes 4 MiB.
    size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    if (void* p = std::aligned_alloc(HUGE_PAGE, rounded)) {
      advise_huge_pages(p, rounded);
      return p;
    }
    throw std::bad_alloc();
  }
  return ::operator new(bytes);
}

// `bytes` must be the count given at allocation: it alone decides which of the two deallocators
// matches.
void free_slot_bytes(void* p, size_t bytes) {
  if (bytes >= HUGE_PAGE) {
    std::free(p);
  } else {
    ::operator delete(p);
  }
}

uint64_t long_name_hash(std::string_view text, bool fold, bool& lower) {
  auto word = [&](size_t at) {
    uint64_t w = load_word(text.data() + at);
    return fold ? fold_word(w, lower) : w;
  };
  // Whole words, then the last eight bytes (overlapping the words before).
  uint64_t h = text.size();
  size_t at = 0;
  // Stopping short of the end leaves the last word to the final load: 16 bytes are read at 0 and
  // 8, 17 at 0, 8 and 9. Fewer than 8 bytes would wrap `size() - 8`.
  for (; at + 8 < text.size(); at += 8) h = mix_word(h, word(at));
  return mix_word(h, word(text.size() - 8));
}

int hash_name(std::string_view text) {
  if (text.empty()) return 0;
  uint32_t h = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[0])));
  for (size_t i = 1; i < text.size(); ++i) {
    h = 2 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
  }
  int32_t r = static_cast<int32_t>(h) % HASH_BUCKETS;  // truncating: keeps the sign of h
  // The remainder lies within -210 to 210, so negating it cannot overflow.
  return r < 0 ? -r : r;
}
