/*
 * Decodes short word sequences and compares the result as text, so that one string covers the row,
 * the byte form, the words used and each shown operand. The main table takes the emulated forms
 * where they fit and ends with words that must be refused. The other tests turn the emulated forms
 * off and read the constant generator directly.
 */
#include "isa/decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Indexed by OperandKind, so the names must keep the order of that enum.
const char* const kind_names[] = {"reg", "indexed", "symbolic", "absolute", "indirect",
                                  "autoinc", "immediate", "constant", "jump"};

// "MNEMONIC[.B] words=N kind:reg:slot:value ...", or "none".
std::string decoded(std::vector<uint16_t> words) {
  DecodedInstruction d;
  if (!decode_instruction(words, d)) return "none";
  std::string out = std::string(d.row->mnemonic) + (d.byte_form ? ".B" : "") + " words=" + std::to_string(d.word_count);
  // Only the operands the mnemonic shows are printed: CLR R5 gives just its destination, and the
  // constant 0 it moves stays hidden in the row's implied bits.
  for (int k = 0; k < d.operand_count; ++k) {
    const DecodedOperand& o = d.operand[k];
    // The value is printed unsigned, so negative distances appear as 16-bit words: 0x3FFF has jump
    // field 1023, which is -1, doubled to -2 and printed as 65534.
    out += " " + std::string(kind_names[o.kind]) + ":" + std::to_string(o.reg) + ":" + std::to_string(o.slot) + ":" +
           std::to_string(o.value);
  }
  return out;
}

TEST(Decoder, WordsToRowsAndOperands) {
  struct Case {
    // The vector may hold more words than the instruction takes: {0x4325, 0} still gives words=1,
    // because a generated constant uses no extension word.
    std::vector<uint16_t> words;
    const char* result;
  } cases[] = {
      {{0x4506}, "MOV words=1 reg:5:0:0 reg:6:0:0"},
      {{0x4546}, "MOV.B words=1 reg:5:0:0 reg:6:0:0"},
      {{0x4035, 0x0003}, "MOV words=2 immediate:0:1:3 reg:5:0:0"},
      {{0x4225}, "MOV words=1 constant:2:0:4 reg:5:0:0"},
      {{0x4235}, "MOV words=1 constant:2:0:8 reg:5:0:0"},
      {{0x4325, 0}, "MOV words=1 constant:3:0:2 reg:5:0:0"},
      {{0x4335}, "MOV words=1 constant:3:0:65535 reg:5:0:0"},
      {{0x4215, 0x0200}, "MOV words=2 absolute:2:1:512 reg:5:0:0"},
      {{0x4582, 0x0200}, "MOV words=2 reg:5:0:0 absolute:2:1:512"},
      {{0x4017, 0xFFEA}, "MOV words=2 symbolic:0:1:65514 reg:7:0:0"},
      // Both extension words, the source's first.
      {{0x5596, 0x0002, 0x0004}, "ADD words=3 indexed:5:1:2 indexed:6:2:4"},
      {{0x5595, 0x0004, 0x0004}, "RLA words=3 indexed:5:1:4"},
      {{0x55A5, 0x0000}, "RLA words=2 indirect:5:0:0"},
      {{0x55B5, 0xFFFE}, "RLA words=2 autoinc:5:0:0"},
      // @R5+ into -4(R5) is no rotation.
      {{0x55B5, 0xFFFC}, "ADD words=2 autoinc:5:0:0 indexed:5:1:65532"},
      {{0x4305}, "CLR words=1 reg:5:0:0"},
      {{0x4303}, "NOP words=1"},
      {{0x4130}, "RET words=1"},
      {{0x4135}, "POP words=1 reg:5:0:0"},
      {{0x4500}, "BR words=1 reg:5:0:0"},
      {{0x4540}, "MOV.B words=1 reg:5:0:0 reg:0:0:0"},
      {{0xD312}, "SETC words=1"},
      {{0xD352}, "BIS.B words=1 constant:3:0:1 reg:2:0:0"},
      {{0x12B0, 0x1234}, "CALL words=2 immediate:0:1:4660"},
      {{0x1300}, "RETI words=1"},
      {{0x3FFF}, "JMP words=1 jump:0:0:65534"},
      {{0x21FF}, "JNE words=1 jump:0:0:1022"},
      {{0x2200}, "JNE words=1 jump:0:0:64512"},
      // No instruction: below the formats, an unused one-operand opcode,
      // a byte form the mnemonic lacks, a missing extension word.
      {{0x0000}, "none"},
      {{0x1380}, "none"},
      {{0x1340}, "none"},
      {{0x10C0}, "none"},
      {{0x12C0}, "none"},
      {{0x4035}, "none"},
      {{0x5596, 0x0002}, "none"},
      {{}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(c.result, decoded(c.words));
  }
}

// 0x4305 is both MOV #0,R5 and CLR R5, and the flag alone decides which row is found. Reusing `d`
// is fine, since a successful decode sets the row, the counts and the shown operands anew.
TEST(Decoder, CoreFormsOnlyWhenAsked) {
  DecodedInstruction d;
  std::vector<uint16_t> clr = {0x4305};
  ASSERT_TRUE(decode_instruction(clr, d, false));
  EXPECT_STREQ("MOV", d.row->mnemonic);
  ASSERT_TRUE(decode_instruction(clr, d, true));
  EXPECT_STREQ("CLR", d.row->mnemonic);
}

// Only the six pairs that are constants are asked for; r2 with As 0 or 1 is a register or absolute
// operand, and source_field never looks those up.
TEST(Decoder, ConstantGeneratorValues) {
  const struct {
    int reg, as;
    uint16_t value;
  } cases[] = {{2, 2, 4}, {2, 3, 8}, {3, 0, 0}, {3, 1, 1}, {3, 2, 2}, {3, 3, 0xFFFF}};
  for (const auto& c : cases) EXPECT_EQ(c.value, constant_value(c.reg, c.as)) << c.reg << " " << c.as;
}

}  // namespace
