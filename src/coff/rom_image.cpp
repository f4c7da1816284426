// The ROM image text. Sections are taken in header order: each is
// range-checked against the memory areas and the sections before it, and
// an initialized one is written as "@addr" and lines of up to 16 bytes.
#include "coff/rom_image.h"

#include <algorithm>
#include <vector>

#include "base/format.h"
#include "base/host.h"
#include "coff/format.h"

namespace {

constexpr size_t BYTES_PER_LINE = 16;

/// The range of a section without data: one past the top of "above".
constexpr int32_t UNINITIALIZED_MARK = 0x00400000;

/// An entry of the range table: a memory area or a section. Addresses are
/// signed 32-bit, so "below" the address space is below 0.
struct Range {
  std::string name;
  int32_t first, last;
  bool initialized;
};

/// The address ranges the target does not have; a section reaching into one
/// is reported as one reaching into another section is.
const Range memory_areas[] = {
    {"above", 0x00010000, 0x003FFFFF, true},
    {"below", -0x3FFFFF, -1, true},
    {"inter1", 0x00000000, 0x00000000, true},
};
constexpr size_t MEMORY_AREA_COUNT = std::size(memory_areas);

bool holds_data(const ObjectSection& s) { return s.size != 0 && !(s.flags & SECTION_FLAG_BSS); }

// Addresses are taken as signed 32-bit values and the last one wraps as
// the target's 32-bit arithmetic does.
Range section_range(const ObjectSection& s) {
  if (!holds_data(s)) return {s.name, UNINITIALIZED_MARK, UNINITIALIZED_MARK, false};
  return {s.name, static_cast<int32_t>(s.paddr), static_cast<int32_t>(s.paddr + s.size - 1), true};
}

unsigned long hex32(int32_t v) { return static_cast<uint32_t>(v); }

// One message for each earlier entry of `table` that `r` meets, in table
// order: the memory areas first, then the sections before this one.
std::string range_messages(const std::vector<Range>& table, const Range& r) {
  std::string out;
  for (size_t i = 0; i < table.size(); ++i) {
    const Range& e = table[i];
    if (!e.initialized) continue;
    bool meet = (r.first < e.first && e.first <= r.last) || (e.first <= r.first && r.first <= e.last);
    if (!meet) continue;
    // 32-bit arithmetic, wrapping, like the addresses themselves.
    long length = static_cast<int32_t>(static_cast<uint32_t>(std::min(r.last, e.last)) -
                                       static_cast<uint32_t>(std::max(r.first, e.first)) + 1u);
    if (i < MEMORY_AREA_COUNT) {
      out += strprintf("section \"%.8s\" overlays not existing memory area %lX...%lX by %ld", r.name.c_str(),
                       hex32(e.first), hex32(e.last), length);
    } else {
      out += strprintf("section \"%.8s\" overlaps previously defined section \"%.8s\" by %ld", r.name.c_str(),
                       e.name.c_str(), length);
    }
    out += " byte(s)\n";
  }
  return out;
}

// The map of the sections, the entries after the memory areas.
std::string section_map(const std::vector<Range>& table) {
  std::string out = strprintf("sections = %-4ld  begin     end\n", static_cast<long>(table.size() - MEMORY_AREA_COUNT));
  out += "------------------------------\n";
  for (size_t i = MEMORY_AREA_COUNT; i < table.size(); ++i) {
    const Range& r = table[i];
    if (r.initialized) {
      out += strprintf("%-8.8s     %8lX %8lX\n", r.name.c_str(), hex32(r.first), hex32(r.last));
    } else {
      out += strprintf("%-8.8s         uninitialized\n", r.name.c_str());
    }
  }
  return out;
}

// "@addr", then the bytes in upper-case hexadecimal, 16 to a line,
// separated by single blanks.
std::string section_text(const ObjectSection& s) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = strprintf("@%04X\n", s.paddr);
  out.reserve(out.size() + 3 * s.data.size());
  for (size_t i = 0; i < s.data.size(); ++i) {
    auto byte = static_cast<uint8_t>(s.data[i]);
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
    out += (i + 1) % BYTES_PER_LINE == 0 || i + 1 == s.data.size() ? '\n' : ' ';
  }
  return out;
}

}  // namespace

bool rom_sections_have_data(const ObjectFile& object, std::string& error) {
  // The reader leaves a section's raw data out when its data pointer is 0.
  auto no_data = [](const ObjectSection& s) { return holds_data(s) && s.data.size() != s.size; };
  auto it = std::find_if(object.sections.begin(), object.sections.end(), no_data);
  if (it == object.sections.end()) return true;
  error = strprintf("section %s: %u bytes without raw data", it->name.c_str(), it->size);
  return false;
}

bool write_rom_sections(const ObjectFile& object, HostFile& out, const std::function<void(const std::string&)>& say,
                        uint32_t& total) {
  std::vector<Range> table(std::begin(memory_areas), std::end(memory_areas));
  table.reserve(MEMORY_AREA_COUNT + object.sections.size());
  for (size_t k = 0; k < object.sections.size(); ++k) {
    const ObjectSection& s = object.sections[k];
    Range r = section_range(s);
    if (r.initialized) say(range_messages(table, r));
    table.push_back(std::move(r));
    if (k + 1 == object.sections.size()) say(section_map(table));
    if (!holds_data(s)) continue;
    total += s.size;
    if (!out.write(section_text(s))) return false;
  }
  return out.write("q");
}
