// Disassembly of one section into items: instructions in the assembler's
// syntax, and `.word`/`.byte` for what is no instruction or lies in a data
// section. Relocated fields read `symbol+offset`, jump targets name their
// label or `$+n`. In source form every item must assemble back to its own
// bytes and relocations with the default options; an instruction that
// would not (a long immediate the assembler folds into the constant
// generator, say) becomes `.word` with the instruction in its comment, its
// relocated words written as expressions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coff/reader.h"
#include "dump/object_names.h"

struct DisasmItem {
  uint32_t address = 0;
  uint32_t size = 0;     ///< bytes
  std::string text;      ///< the statement, mnemonic and operands
  std::string comment;   ///< empty, a jump's target address, or the instruction a .word stands for
  /// The relocation entries on the item's bytes that its text makes again;
  /// in source form those whose target no source can name are not among
  /// them (the field is then written as its number).
  std::vector<const ObjectRelocation*> relocations;
};

/// Whether the section holds code: the .text flag, line-number entries
/// (which the assembler makes for instructions only), or a program-counter
/// relative relocation (which only an instruction's operand asks for; a
/// named section of code has no other mark once its line numbers run out).
bool is_code_section(const ObjectSection& s);

/// The items of section `index`, covering its raw data from start to end.
/// Where the words can be read in more than one way, the items are those
/// that make the most relocation entries again, and among those the ones
/// a walk from the start takes first.
std::vector<DisasmItem> disassemble_section(const ObjectFile& file, size_t index, const ObjectNames& names);

/// One listing line: address, the item's bytes as words (or a byte), text, comment.
std::string listing_line(const DisasmItem& item, const std::string& data, uint32_t start);
