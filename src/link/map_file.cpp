/*
 * Turns a finished layout into text, without changing it. map_text writes the regions, then each
 * output section with its items, then the symbols, which map_symbols gathers once and symbol_lines
 * sorts two ways. memory_usage_text writes the shorter table. Both take their usage figures from
 * region_used, so map and table agree. The layout has to be settled first, since addresses and
 * values are read as they stand.
 */
#include "link/map_file.h"

#include <algorithm>
#include <vector>

#include "base/format.h"

namespace {

// A negative value gets its sign before the prefix: -16 gives "-0x0010". Negating in unsigned
// arithmetic keeps even the smallest int64_t from overflowing. Four digits are a minimum, so
// larger values widen the column.
std::string address(int64_t v) {
  if (v < 0) return strprintf("-0x%04llx", 0 - static_cast<unsigned long long>(v));
  return strprintf("0x%04llx", static_cast<unsigned long long>(v));
}

struct MapSymbol {
  std::string name;
  int64_t value;
  std::string definer;
};

// Takes only object definitions from the symbol table, because script and --defsym names come from
// layout.symbols with their final values and would otherwise be listed twice. A symbol with no
// final value, such as one whose section was discarded, is left out.
std::vector<MapSymbol> map_symbols(const LinkInputs& inputs, const SymbolTable& symbols, const LinkLayout& layout) {
  std::vector<MapSymbol> out;
  for (const LinkSymbol& s : symbols.all()) {
    if (s.origin != ORIGIN_OBJECT) continue;
    if (std::optional<int64_t> v = symbol_final_value(s.name, symbols, inputs, layout)) {
      out.push_back({s.name, *v, inputs.objects[s.object].name});
    }
  }
  for (const ScriptSymbol& s : layout.symbols) {
    out.push_back({s.name, s.value, s.from_defsym ? "--defsym" : "linker script " + describe_place(s.place)});
  }
  return out;
}

// The list is taken by value because each call sorts its own copy. Equal addresses fall back to
// the name, which keeps the output repeatable.
std::string symbol_lines(std::vector<MapSymbol> list, bool by_address) {
  std::stable_sort(list.begin(), list.end(), [by_address](const MapSymbol& a, const MapSymbol& b) {
    if (by_address && a.value != b.value) return a.value < b.value;
    return a.name < b.name;
  });
  std::string out;
  for (const MapSymbol& s : list) out += "  " + address(s.value) + "  " + s.name + "  " + s.definer + "\n";
  return out;
}

std::string section_lines(const LinkInputs& inputs, const OutputSection& o) {
  std::string out = "  " + address(o.vma) + "  " + address(o.lma) + "  " + address(o.size) + "  " + o.name + "\n";
  for (const MapItem& item : o.map) {
    switch (item.kind) {
      case MAP_INPUT: {
        const InputObject& object = inputs.objects[item.input.object];
        out += "    " + address(item.address) + "  " + address(item.size) + "  " + object.name + "(" +
               object.file.sections[item.input.section].name + ")\n";
        break;
      }
      case MAP_FILL:
        out += "    " + address(item.address) + "  " + address(item.size) + "  *fill* " +
               strprintf("0x%04llx", static_cast<unsigned long long>(item.value)) + "\n";
        break;
      case MAP_DATA:
        out += "    " + address(item.address) + "  " + address(item.size) + "  " +
               (item.size == 1 ? "BYTE " : "SHORT ") + address(item.value) + "\n";
        break;
      case MAP_ASSIGNMENT:
        // The ten blanks stand for the size column and its separators, so names line up with those
        // of the other items.
        out += "    " + address(item.address) + "          " + item.name + " = " + address(item.value) + "\n";
        break;
    }
  }
  return out;
}

}  // namespace

int64_t region_used(const LinkLayout& layout, const RegionInfo& r) {
  std::vector<std::pair<int64_t, int64_t>> ranges;  // [first, end) within the region
  auto add = [&](int64_t first, int64_t size) {
    // Clips to the region, end exclusive: a section that runs past the region's end counts only
    // for the bytes inside it.
    int64_t lo = std::max(first, r.origin), hi = std::min(first + size, r.origin + r.length);
    if (lo < hi) ranges.emplace_back(lo, hi);
  };
  for (const OutputSection& o : layout.sections) {
    if (o.size <= 0) continue;
    add(o.vma, o.size);
    // Initialized data loaded elsewhere occupies two places: one byte at 0x0200 with its load
    // address at 0xC006 counts once in RAM and once in ROM.
    if (o.initialized && o.lma != o.vma) add(o.lma, o.size);
  }
  std::sort(ranges.begin(), ranges.end());
  int64_t used = 0, covered_to = r.origin;
  for (auto [lo, hi] : ranges) {
    // Counts only what lies beyond the bytes already covered. Ranges [0,4) and [2,6) add 4 and
    // then 2; a range inside an earlier one adds nothing. This relies on the sort by start.
    lo = std::max(lo, covered_to);
    if (hi > lo) used += hi - lo;
    covered_to = std::max(covered_to, hi);
  }
  return used;
}

std::string map_text(const LinkInputs& inputs, const SymbolTable& symbols, const LinkLayout& layout) {
  std::string out = "Memory regions (origin, length, used, free, name)\n";
  for (const RegionInfo& r : layout.regions) {
    int64_t used = region_used(layout, r);
    out += "  " + address(r.origin) + "  " + address(r.length) + "  " + address(used) + "  " +
           address(r.length - used) + "  " + r.name + "\n";
  }
  out += "\nOutput sections (run address, load address, size, name; then each piece, fill, datum and assignment)\n";
  for (const OutputSection& o : layout.sections) out += section_lines(inputs, o);
  std::vector<MapSymbol> list = map_symbols(inputs, symbols, layout);
  out += "\nSymbols by address\n" + symbol_lines(list, true);
  out += "\nSymbols by name\n" + symbol_lines(list, false);
  return out;
}

std::string memory_usage_text(const LinkLayout& layout) {
  std::string out = "Memory region         Used Size  Region Size  %age Used\n";
  for (const RegionInfo& r : layout.regions) {
    int64_t used = region_used(layout, r);
    // A region of length zero shows 0 percent instead of dividing by zero.
    double percent = r.length > 0 ? 100.0 * static_cast<double>(used) / static_cast<double>(r.length) : 0.0;
    out += strprintf("%16s: %10u B %10u B %8.2f%%\n", r.name.c_str(), static_cast<unsigned>(used),
                     static_cast<unsigned>(r.length), percent);
  }
  return out;
}
