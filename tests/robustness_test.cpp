// Hostile input: sources made of random fragments of the language and of
// random bytes. Each must end with a status, never a crash, a hang or a
// sanitizer report; the sanitizer build runs this.
#include <gtest/gtest.h>

#include <random>

#include "asm_fixture.h"

namespace {

// A fragment listed twice, as "*" is, is drawn twice as often.
const char* const fragments[] = {
    " .word ", " .byte ", " .string ", " .field ", " .space ", " .float ", " .double ", " .even", " .align",
    " .text", " .data", " .sect ", " .bss ", " .usect ", " .set ", " .equ ", " .global ", " .ref ", " .label ",
    " .newblock", " .copy ", " .include ", " .option ", " .emsg ", " .end", " mov ", " add.b ", " jmp ", " push ",
    " call ", " br ", " ret", "LABEL", "$1", "$", "$$", "r4", "sp", "#", "@", "&", "(", ")", "[", "]", ",", "+",
    "-", "*", "/", "%", "<<", ">>", "<", ">=", "==", "!=", "~", "|", "^", "&&", "0FFFFh", "377q", "1010b",
    "65536", "1.5e3", "1.e", "9.9e9999", "'A'", "'ABC'", "\"str\"", "\"open", ";", ":", "*", "\t", "\n", " ",
    "0FFFFh<<16|0FFFEh", "x?", "a_very_long_identifier_name_that_goes_past_thirty_two", "||", "\x1a", "\r",
};

// Joins 1 to 400 pieces; the order of the draws from rng decides the text, so adding or moving a
// draw changes every later source as well.
std::string random_source(std::mt19937& rng) {
  // Both bounds are inclusive, hence the minus one: without it the last index would be past the
  // array.
  std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<int> length(1, 400);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string s;
  int n = length(rng);
  for (int i = 0; i < n; ++i) {
    // About one piece in twenty is a raw byte, which may be NUL.
    if (percent(rng) < 5) {
      s.push_back(static_cast<char>(byte(rng)));
    } else {
      s += fragments[pick(rng)];
    }
    // A separate roll ends the line after about one piece in five, so a 400-piece source gets some
    // 80 breaks here, besides the newlines among the fragments.
    if (percent(rng) < 20) s += "\n";
  }
  return s;
}

TEST(Robustness, RandomSourcesEndCleanly) {
  // The seed is fixed and one generator serves all 300 rounds, so the traced round number
  // identifies a source, but reaching it again means drawing the earlier ones first.
  std::mt19937 rng(20261222);
  for (int i = 0; i < 300; ++i) {
    std::string source = random_source(rng);
    SCOPED_TRACE(i);
    AsmFixture f;
    f.host.files["t.asm"] = source;  // copies itself when it names t.asm
    int status = f.assemble(source, {"-l", "--f", "-x", "-s"});
    EXPECT_TRUE(status == 0 || status == 1);
    if (status == 0) {
      EXPECT_TRUE(f.host.has("t.obj"));
    } else {
      EXPECT_FALSE(f.host.has("t.obj"));
    }
    // The listing is expected whatever the status, unlike the object, which must exist only after
    // status 0.
    EXPECT_TRUE(f.host.has("t.lst"));
  }
}

TEST(Robustness, RandomBytes) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 50; ++i) {
    // Lengths grow by 97 a round, from 1 byte to 1 + 49 * 97 = 4754.
    std::string source(static_cast<size_t>(1 + i * 97), '\0');
    for (char& c : source) c = static_cast<char>(byte(rng));
    AsmFixture f;
    int status = f.assemble(source, {"-l"});
    EXPECT_TRUE(status == 0 || status == 1);
  }
}

}  // namespace
