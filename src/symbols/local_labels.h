// Local labels $0 ... $9: one list of definitions per digit, each record
// tagged with its section and the block of the source it belongs to.
// Blocks end at .newblock, at a change of section by .text, .data or
// .sect, and at the end of pass 1. Pass 1 creates the records; pass 2 only
// reads them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct Assembler;

struct LocalLabel {
  uint16_t section_number = 0;
  uint32_t block_start = 0;
  uint32_t block_end = 0;  ///< 0 until the block is closed
  uint32_t value = 0;
};

struct LocalLabelState {
  /// By digit; each list oldest first, so the newest record is back().
  std::array<std::vector<LocalLabel>, 10> lists;
  /// The location counter at which the open block began.
  uint32_t current_block_start = 0;
};

/// Defines "$digit" at the location counter (pass 1), or checks the
/// definition against pass 1 (pass 2).
void define_local_label(Assembler& as, int digit);
/// The value of "$digit" in the block that holds the location counter;
/// 0 in pass 1.
uint32_t local_label_value(Assembler& as, int digit);
/// Pass 1: ends the open block at the location counter. Nothing in pass 2.
void close_local_block(Assembler& as);

void directive_newblock_pass1(Assembler& as);
