#include "symbols/name_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The words of a name, worked out byte by byte: byte i of the name is byte
// i % 8 of word i / 8, the bytes past the name zero.
NameWords words_by_bytes(std::string_view name) {
  NameWords w;
  for (size_t i = 0; i < name.size(); ++i) {
    uint64_t byte = static_cast<uint8_t>(name[i]);
    (i < 8 ? w.first : w.rest) |= byte << (8 * (i % 8));
  }
  return w;
}

// A short name is read with overlapping loads (short_name_words) or with
// whole loads masked to its length (padded_name_words): at every length,
// with bytes of every kind around the name, both give the bytes of the name
// alone, and a name stored with store_word reads back the same.
TEST(NameWords, EveryLengthReadsTheNameAlone) {
  for (char around : {'\0', 'x', '\xff'}) {
    for (size_t length = 0; length <= SHORT_NAME; ++length) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", around " << int{around});
      std::string name;
      for (size_t i = 0; i < length; ++i) name.push_back(static_cast<char>(i % 2 ? 0x80 + i : 'A' + i));
      std::string buffer = std::string(8, around) + name + std::string(16, around);
      const char* p = buffer.data() + 8;
      NameWords expected = words_by_bytes(name);
      EXPECT_EQ(expected, short_name_words(p, length));
      EXPECT_EQ(expected, padded_name_words(p, length));
      EXPECT_EQ(expected, name_words(NameRef(std::string_view(p, length))));
      EXPECT_EQ(expected, name_words(NameRef::padded(std::string_view(p, length))));
      char stored[16];
      store_word(stored, expected.first);
      store_word(stored + 8, expected.rest);
      EXPECT_EQ(expected.first, load_word(stored));
      EXPECT_EQ(expected.rest, load_word(stored + 8));
      EXPECT_EQ(name, std::string(stored, length));
    }
  }
}

// A name longer than SHORT_NAME has no words: it is compared as text.
TEST(NameWords, LongNamesHaveNone) {
  std::string name(SHORT_NAME + 1, 'N');
  EXPECT_EQ(NameWords{}, name_words(NameRef(name)));
  EXPECT_EQ(NameWords{}, name_words(NameRef(std::string_view(name))));
}

// Folding a word at a time changes exactly the letters a to z, in every
// byte position, as fold_upper does a byte at a time, and tells whether
// there was one.
TEST(NameWords, FoldWordMatchesFoldUpper) {
  for (int c = 0; c < 256; ++c) {
    for (size_t at = 0; at < 8; ++at) {
      std::string bytes = "@Z[`z{09";
      bytes[at] = static_cast<char>(c);
      std::string folded = bytes;
      fold_upper(folded);
      bool lower = false;
      uint64_t word = fold_word(load_word(bytes.data()), lower);
      SCOPED_TRACE(testing::Message() << "byte " << c << " at " << at);
      EXPECT_EQ(load_word(folded.data()), word);
      // The fixed bytes hold "z", so only the byte put in may be the letter found.
      bool letter_put_in = c >= 'a' && c <= 'z';
      bool z_kept = at != 4;
      EXPECT_EQ(letter_put_in || z_kept, lower);
    }
  }
}

// A name is passed with a 32-bit length; a longer one is refused, not cut.
TEST(NameRef, OverlongNameIsRefused) {
  static const char byte = 'A';
  std::string_view huge(&byte, size_t{UINT32_MAX} + 1);  // never read
  EXPECT_THROW(NameRef{huge}, std::length_error);
  EXPECT_EQ(size_t{UINT32_MAX}, NameRef(huge.substr(0, UINT32_MAX)).text().size());
}

}  // namespace
