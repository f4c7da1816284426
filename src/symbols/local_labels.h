// Local labels $0 ... $9: one list of definitions per digit, each record
// tagged with its section and the block of the source it belongs to.
// Blocks end at .newblock, at a change of section by .text, .data or
// .sect, and at the end of pass 1. Pass 1 creates the records; pass 2 only
// reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct Assembler;
struct Statement;

struct LocalLabel {
  uint16_t section_number = 0;
  uint32_t block_start = 0;
  uint32_t block_end = 0;  ///< 0 until the block is closed
  uint32_t value = 0;
};

/// Pass 2's view of one digit's finished list, so that a lookup need not
/// walk the list back from its newest record (quadratic in the labels).
struct LocalLabelIndex {
  /// Newest record defined at (section << 32 | value).
  std::unordered_map<uint64_t, size_t> newest_at;
  /// Per section: the sorted block boundaries, and for each stretch between
  /// two of them the newest record whose block covers it (-1 when none).
  struct Stretches {
    std::vector<uint32_t> points;
    std::vector<int64_t> owner;
  };
  std::unordered_map<uint16_t, Stretches> by_section;
};

struct LocalLabelState {
  /// By digit; each list oldest first, so the newest record is back().
  std::array<std::vector<LocalLabel>, 10> lists;
  /// The location counter at which the open block began.
  uint32_t current_block_start = 0;
  std::array<LocalLabelIndex, 10> index;
  bool indexed = false;  ///< index matches lists; pass 1 clears it
};

/// Defines "$digit" at the location counter (pass 1), or checks the
/// definition against pass 1 (pass 2).
void define_local_label(Assembler& as, int digit);
/// The value of "$digit" in the block that holds the location counter;
/// 0 in pass 1.
uint32_t local_label_value(Assembler& as, int digit);
/// Pass 1: ends the open block at the location counter. Nothing in pass 2.
void close_local_block(Assembler& as);

void directive_newblock_pass1(Assembler& as, Statement& st);
