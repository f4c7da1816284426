// Local-label records, blocks and lookups.
#include "symbols/local_labels.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "driver/assembler.h"

namespace {

uint16_t current_section_number(const Assembler& as) {
  return as.sections.current_section ? as.sections.current_section->number : 0;
}

uint64_t place_key(uint16_t section, uint32_t value) { return static_cast<uint64_t>(section) << 32 | value; }

// The newest record covers a stretch before any older one: records are
// painted newest first, each onto the stretches still unowned, and `next`
// skips painted stretches so every stretch is painted once. `records` are
// the positions in `list` of one section's records, oldest first.
void index_stretches(const std::vector<LocalLabel>& list, const std::vector<size_t>& records,
                     LocalLabelIndex::Stretches& st) {
  for (size_t i : records) {
    const LocalLabel& r = list[i];
    if (r.block_start < r.block_end) {
      st.points.push_back(r.block_start);
      st.points.push_back(r.block_end);
    }
  }
  std::sort(st.points.begin(), st.points.end());
  st.points.erase(std::unique(st.points.begin(), st.points.end()), st.points.end());
  size_t n = st.points.empty() ? 0 : st.points.size() - 1;
  st.owner.assign(n, -1);
  std::vector<size_t> next(n + 1);
  for (size_t j = 0; j <= n; ++j) next[j] = j;
  auto find = [&](size_t j) {
    size_t root = j;
    while (next[root] != root) root = next[root];
    while (next[j] != root) j = std::exchange(next[j], root);
    return root;
  };
  for (size_t k = records.size(); k-- > 0;) {
    size_t i = records[k];
    const LocalLabel& r = list[i];
    if (r.block_start >= r.block_end) continue;
    size_t lo = static_cast<size_t>(std::lower_bound(st.points.begin(), st.points.end(), r.block_start) - st.points.begin());
    size_t hi = static_cast<size_t>(std::lower_bound(st.points.begin(), st.points.end(), r.block_end) - st.points.begin());
    for (size_t j = find(lo); j < hi; j = find(j)) {
      st.owner[j] = static_cast<int64_t>(i);
      next[j] = j + 1;
    }
  }
}

// Builds the index of every digit once pass 1 has finished the lists. The
// records are first sorted out by section, so that each section's stretches
// are built from its own records only: a source with many sections and many
// local labels costs time in proportion to its records, not to their product.
void index_local_labels(LocalLabelState& st) {
  for (size_t d = 0; d < st.lists.size(); ++d) {
    const std::vector<LocalLabel>& list = st.lists[d];
    LocalLabelIndex& index = st.index[d];
    index = LocalLabelIndex{};
    index.newest_at.reserve(list.size());
    std::unordered_map<uint16_t, std::vector<size_t>> by_section;
    for (size_t i = 0; i < list.size(); ++i) {
      index.newest_at[place_key(list[i].section_number, list[i].value)] = i;
      by_section[list[i].section_number].push_back(i);
    }
    for (const auto& [section, records] : by_section) index_stretches(list, records, index.by_section[section]);
  }
  st.indexed = true;
}

LocalLabelIndex& pass2_index(Assembler& as, int digit) {
  if (!as.local_labels.indexed) index_local_labels(as.local_labels);
  return as.local_labels.index[static_cast<size_t>(digit)];
}
}  // namespace

void define_local_label(Assembler& as, int digit) {
  std::vector<LocalLabel>& list = as.local_labels.lists[static_cast<size_t>(digit)];
  uint16_t section = current_section_number(as);
  uint32_t lc = as.sections.location_counter;
  if (as.pass.pass_one) {
    list.push_back({section, as.local_labels.current_block_start, 0, lc});
    as.local_labels.indexed = false;
    return;
  }
  const LocalLabelIndex& index = pass2_index(as, digit);
  if (auto it = index.newest_at.find(place_key(section, lc)); it != index.newest_at.end()) {
    size_t i = it->second;
    const LocalLabel& r = list[i];
    if (i > 0) {
      // A digit may be defined once per block; an empty block cannot
      // hold two definitions that a reference could tell apart anyway.
      const LocalLabel& older = list[i - 1];
      if (older.block_start == r.block_start && older.block_end == r.block_end &&
          older.section_number == r.section_number && r.block_start != r.block_end) {
        report_message(as, MSG_LOCAL_LABEL_MULTIPLY_DEFINED_IN_BLOCK);
      }
    }
    return;
  }
  report_message(as, MSG_PASS1_PASS2_OPERAND_CONFLICT);
}

uint32_t local_label_value(Assembler& as, int digit) {
  if (as.pass.pass_one) return 0;
  const std::vector<LocalLabel>& list = as.local_labels.lists[static_cast<size_t>(digit)];
  uint16_t section = current_section_number(as);
  uint32_t lc = as.sections.location_counter;
  const LocalLabelIndex& index = pass2_index(as, digit);
  if (auto it = index.by_section.find(section); it != index.by_section.end()) {
    const std::vector<uint32_t>& points = it->second.points;
    auto after = std::upper_bound(points.begin(), points.end(), lc);
    if (after != points.begin() && after != points.end()) {
      int64_t owner = it->second.owner[static_cast<size_t>(after - points.begin() - 1)];
      if (owner >= 0) return list[static_cast<size_t>(owner)].value;
    }
  }
  report_message(as, MSG_LOCAL_LABEL_NOT_DEFINED_IN_BLOCK);
  return 0;
}

void close_local_block(Assembler& as) {
  if (!as.pass.pass_one) return;
  LocalLabelState& st = as.local_labels;
  uint16_t section = current_section_number(as);
  uint32_t lc = as.sections.location_counter;
  for (std::vector<LocalLabel>& list : st.lists) {
    // The records of the open block are the newest of each list.
    for (size_t i = list.size(); i-- > 0 && list[i].block_start == st.current_block_start;) {
      if (list[i].section_number == section) list[i].block_end = lc;
    }
  }
  st.indexed = false;
  st.current_block_start = lc;
}

void directive_newblock_pass1(Assembler& as, Statement&) { close_local_block(as); }
