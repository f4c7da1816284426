#include "random_statements.h"

#include <iterator>

namespace {

const char* const random_pieces[] = {"R5", "r3", "SR", "cg2", "pc", "#", "@", "&", "+", "(", ")", ",", "$1", "$",
                                     "TBACK", "FWD", "EXT", "GR", "LATER", "LATER3", "NOWHERE", "2", "-1", "4", "8",
                                     "0FFFFh", "LLAB", "DLAB", "-", "*", " ", "'x'", "\"s\"", "[1,2]"};

}  // namespace

std::string random_body(std::mt19937& rng, const std::vector<std::string>& mnemonics, int lines) {
  std::uniform_int_distribution<size_t> piece(0, std::size(random_pieces) - 1);
  std::uniform_int_distribution<size_t> mnemonic(0, mnemonics.size() - 1);
  std::uniform_int_distribution<int> count(0, 7);
  std::string body;
  for (int line = 0; line < lines; ++line) {
    std::string operands;
    for (int i = count(rng); i > 0; --i) operands += random_pieces[piece(rng)];
    body += std::string("        ") + mnemonics[mnemonic(rng)] + " " + operands + "\n";
    body += std::string("L") + std::to_string(line) + ":\n";
  }
  return body;
}
