/*
 * Makes random assembler source of two kinds: loose pieces strung together, and instructions
 * shaped by the instruction table. The symbols in the tables get their meaning from PRELUDE and
 * POSTLUDE, so the text belongs between those two. All randomness comes from the caller's rng, so
 * adding a table entry or a draw changes the text a given seed yields.
 */
#include "random_statements.h"

#include <initializer_list>
#include <iterator>
#include <string_view>

#include "isa/instruction_table.h"

namespace {

// NOWHERE is defined in neither PRELUDE nor POSTLUDE, which brings undefined symbols into the mix.
const char* const random_pieces[] = {"R5", "r3", "SR", "cg2", "pc", "#", "@", "&", "+", "(", ")", ",", "$1", "$",
                                     "TBACK", "FWD", "EXT", "GR", "LATER", "LATER3", "NOWHERE", "2", "-1", "4", "8",
                                     "0FFFFh", "LLAB", "DLAB", "-", "*", " ", "'x'", "\"s\"", "[1,2]"};

const char* const operand_registers[] = {"R4",  "R5",  "R6", "R7", "R8", "R9", "R10", "R11",   "R12", "R13",
                                         "R14", "R15", "SP", "SR", "PC", "R3", "RX",  "LATER", "GR"};
// The offsets reach awkward places: TBACK is at 0000, so TBACK-6 lies below the section, and
// NLAB+1 is odd.
const char* const operand_values[] = {"0",     "1",     "2",    "4",    "8",     "-1",     "3",      "7Fh",
                                      "0FFh",  "200h",  "1234h", "0FFFEh", "-2",  "K4",     "K3",     "LATE1",
                                      "LATE4", "TBACK", "FWD",  "EXT",  "DLAB",  "NLAB",   "LLAB",   "BLAB",
                                      "EXT+2", "DLAB-2", "FWD+4", "TBACK-6", "$", "$+4",   "NLAB+1", "BLAB+2"};
const char* const jump_targets[] = {"TBACK", "TBACK-8", "FWD", "FWD+2", "AFTER", "$"};

// The parts one after another, appended (which the compiler's overlap
// checks follow without false alarms, as they do not `a + b + c`).
std::string joined(std::initializer_list<std::string_view> parts) {
  // The views may point into temporary strings of the call, which live until the full expression
  // ends; copying them into out makes the result independent of them.
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

template <size_t N>
const char* pick(std::mt19937& rng, const char* const (&table)[N]) {
  return table[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// One operand in one of the seven addressing-mode spellings.
std::string random_operand(std::mt19937& rng) {
  // Register and value are both picked before the mode, though most modes use one of them. With R5
  // and 4, case 3 gives 4(R5) and case 4 gives #4.
  const char* reg = pick(rng, operand_registers);
  const char* value = pick(rng, operand_values);
  switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
    case 0: return reg;
    case 1: return joined({"@", reg});
    case 2: return joined({"@", reg, "+"});
    case 3: return joined({value, "(", reg, ")"});
    case 4: return joined({"#", value});
    case 5: return joined({"&", value});
    default: return value;
  }
}

// A jump's target: mostly a distance from the jump, even and in range,
// so that jumps near the start of the section reach below it.
std::string random_jump(std::mt19937& rng) {
  if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) return pick(rng, jump_targets);
  int distance = 2 * std::uniform_int_distribution<int>(-511, 512)(rng);
  // The factor 2 keeps distances even, from $-1022 to $+1024. to_string writes a minus but no
  // plus, so the plus is added here.
  return joined({"$", distance < 0 ? "" : "+", std::to_string(distance)});
}

}  // namespace

std::string random_body(std::mt19937& rng, const std::vector<std::string>& mnemonics, int lines) {
  std::uniform_int_distribution<size_t> piece(0, std::size(random_pieces) - 1);
  // mnemonics must not be empty, since size() - 1 would wrap around and the index would leave the
  // vector.
  std::uniform_int_distribution<size_t> mnemonic(0, mnemonics.size() - 1);
  std::uniform_int_distribution<int> count(0, 7);
  std::string body;
  for (int line = 0; line < lines; ++line) {
    std::string operands;
    // Pieces join without separators, so "R5" followed by "2" reads as R52.
    for (int i = count(rng); i > 0; --i) operands += random_pieces[piece(rng)];
    body += joined({"        ", mnemonics[mnemonic(rng)], " ", operands, "\n"});
    body += joined({"L", std::to_string(line), ":\n"});
  }
  return body;
}

std::string random_instructions(std::mt19937& rng, int lines) {
  std::span<const InstructionRow> rows = instruction_rows();
  std::uniform_int_distribution<size_t> row(0, rows.size() - 1);
  std::string body;
  for (int line = 0; line < lines; ++line) {
    const InstructionRow& r = rows[row(rng)];
    body += joined({"        ", r.mnemonic});
    // One in three instructions that have a byte form gets the suffix.
    if (r.word_byte && std::uniform_int_distribution<int>(0, 2)(rng) == 0) body += ".B";
    switch (format_class(r.iclass).layout) {
      case LAYOUT_FIXED: break;
      // A braced list is evaluated left to right, so the first operand is drawn first with any
      // compiler.
      case LAYOUT_TWO: body += joined({" ", random_operand(rng), ",", random_operand(rng)}); break;
      case LAYOUT_JUMP: body += joined({" ", random_jump(rng)}); break;
      default: body += joined({" ", random_operand(rng)}); break;
    }
    // Labels restart at L0 in each call, so two bodies in one source would clash.
    body += joined({"\nL", std::to_string(line), ":\n"});
  }
  return body;
}
