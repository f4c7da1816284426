// A section is walked from its start: at each even address of a code
// section the words are decoded when they hold an instruction whose
// relocations sit on its extension words and which no label splits;
// anything else is one `.word` (or a `.byte` at an odd address or the end).
#include "dump/disassembler.h"

#include <algorithm>
#include <span>

#include "base/format.h"
#include "coff/relocation.h"
#include "isa/decoder.h"

namespace {

constexpr size_t MNEMONIC_WIDTH = 8;
constexpr size_t TEXT_WIDTH = 32;  ///< where a comment starts

const char* const register_text[16] = {"PC", "SP",  "SR",  "R3",  "R4",  "R5",  "R6",  "R7",
                                       "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"};

/// One section with its relocations sorted by address.
struct SectionView {
  const ObjectFile& file;
  const ObjectSection& s;
  size_t index;
  const ObjectNames& names;
  std::vector<const ObjectRelocation*> relocs;

  SectionView(const ObjectFile& f, size_t i, const ObjectNames& n)
      : file(f), s(f.sections[i]), index(i), names(n) {
    for (const ObjectRelocation& r : s.relocs) relocs.push_back(&r);
    std::stable_sort(relocs.begin(), relocs.end(),
                     [](const ObjectRelocation* a, const ObjectRelocation* b) { return a->vaddr < b->vaddr; });
  }
  /// The first relocation at or after `address`, or null.
  const ObjectRelocation* reloc_from(uint32_t address) const {
    auto it = std::lower_bound(relocs.begin(), relocs.end(), address,
                               [](const ObjectRelocation* r, uint32_t a) { return r->vaddr < a; });
    return it == relocs.end() ? nullptr : *it;
  }
  const ObjectRelocation* reloc_at(uint32_t address) const {
    const ObjectRelocation* r = reloc_from(address);
    return r && r->vaddr == address ? r : nullptr;
  }
  bool reloc_in(uint32_t from, uint32_t to) const {
    const ObjectRelocation* r = reloc_from(from);
    return r && r->vaddr < to;
  }
  /// Whether a label lies strictly inside [from, to).
  bool label_inside(uint32_t from, uint32_t to) const {
    const std::vector<Label>& ls = names.labels[index];
    auto it = std::upper_bound(ls.begin(), ls.end(), from, [](uint32_t a, const Label& l) { return a < l.address; });
    return it != ls.end() && it->address < to;
  }
  uint16_t word_at(size_t offset) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(s.data[offset]) | static_cast<uint8_t>(s.data[offset + 1]) << 8);
  }
};

std::string pad(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

int64_t signed16(uint16_t v) { return static_cast<int16_t>(v); }

// Immediates the assembler would take from the constant generator instead
// of an extension word (4 and 8 stay long for one-operand instructions).
bool folds(uint16_t value, bool one_operand) {
  if (value == 0 || value == 1 || value == 2 || value == 0xFFFF) return true;
  return !one_operand && (value == 4 || value == 8);
}

// A 16-bit address as a comment shows it: four digits, and a leading 0
// where the first is a letter, as a source writes the number ("0FFFEh").
std::string hex_address(uint32_t a) {
  std::string digits = strprintf("%04Xh", a & 0xFFFF);
  return digits[0] > '9' ? prefixed("0", digits) : digits;
}

/// Builds the operand texts of one decoded instruction.
struct OperandWriter {
  const SectionView& v;
  const DecodedInstruction& d;
  uint32_t address;
  bool fits = true;  ///< the text assembles back to the same bytes and relocations
  std::string comment;

  std::string relocated(const ObjectRelocation& r, uint32_t value) const {
    return relocated_value(v.file, v.names, v.index, r, value, 0xFFFF);
  }

  // The distance is signed: a jump near the start of a section may reach
  // below address 0, which the comment shows as the 16-bit address the
  // program counter wraps to.
  std::string jump(const DecodedOperand& o) {
    int64_t offset = 2 + signed16(o.value);
    int64_t target = int64_t{address} + offset;
    comment = hex_address(static_cast<uint32_t>(target));
    const Label* l = target >= 0 && target <= UINT32_MAX ? label_at(v.names, v.index, static_cast<uint32_t>(target))
                                                         : nullptr;
    if (l) return l->name;
    return prefixed("$", signed_offset(offset));
  }

  std::string text(const DecodedOperand& o) {
    uint32_t ext_address = address + 2u * o.slot;
    const ObjectRelocation* r = o.slot ? v.reloc_at(ext_address) : nullptr;
    bool one_operand = format_class(d.row->iclass).layout == LAYOUT_ONE;
    std::string reg = register_text[o.reg & 0xF];
    if (r && r->type != R_RELWORD && !(r->type == R_PCREL && o.kind == OPK_SYMBOLIC)) fits = false;
    switch (o.kind) {
      case OPK_REGISTER:
        if (o.role == ROLE_DESTINATION && o.reg == 3) fits = false;  // r3 reads as a constant
        return reg;
      case OPK_CONSTANT:
        if (one_operand && (o.value == 4 || o.value == 8)) fits = false;  // such immediates stay long
        return prefixed("#", std::to_string(signed16(o.value)));
      case OPK_INDIRECT: return prefixed("@", reg);
      case OPK_AUTOINC: return prefixed("@", reg) + "+";
      case OPK_INDEXED:
        if (o.reg == 3) fits = false;
        return (r ? relocated(*r, o.value) : std::to_string(signed16(o.value))) + "(" + reg + ")";
      case OPK_SYMBOLIC:
        if (r && r->type == R_PCREL) return relocated(*r, field_target(*relocation_kind(R_PCREL), o.value, ext_address));
        if (r) return relocated(*r, o.value) + "(PC)";
        comment = hex_address(field_target(*relocation_kind(R_PCREL), o.value, ext_address));
        return std::to_string(signed16(o.value)) + "(PC)";
      case OPK_ABSOLUTE: return prefixed("&", r ? relocated(*r, o.value) : source_number(o.value));
      case OPK_IMMEDIATE:
        if (r) return prefixed("#", relocated(*r, o.value));
        if (folds(o.value, one_operand)) fits = false;
        return prefixed("#", source_number(o.value));
      case OPK_JUMP: return jump(o);
    }
    return "";
  }
};

bool same_relocation(const ObjectRelocation* a, const ObjectRelocation* b) {
  if (!a || !b) return a == b;
  return a->type == b->type && a->symndx == b->symndx;
}

// Relocations may sit only on the extension words; a rotation's two words
// must be relocated alike, or the words are read in their core form.
bool relocations_fit(const SectionView& v, const DecodedInstruction& d, uint32_t address, uint32_t end) {
  uint32_t ext[2] = {0, 0};
  int n = 0;
  if (d.word_count > 1) ext[n++] = address + 2;
  if (d.word_count > 2) ext[n++] = address + 4;
  for (const ObjectRelocation* r = v.reloc_from(address); r && r->vaddr < end; r = v.reloc_from(r->vaddr + 1)) {
    if (std::find(ext, ext + n, r->vaddr) == ext + n) return false;
  }
  return true;
}

std::string words_text(const SectionView& v, size_t offset, int count) {
  std::string out = ".word   ";
  for (int k = 0; k < count; ++k) {
    if (k) out += ',';
    out += source_number(v.word_at(offset + 2 * static_cast<size_t>(k)));
  }
  return out;
}

bool instruction_item(const SectionView& v, size_t offset, DisasmItem& item) {
  uint32_t address = v.s.vaddr + static_cast<uint32_t>(offset);
  if (v.reloc_at(address)) return false;
  uint16_t words[3];
  size_t available = std::min<size_t>(3, (v.s.data.size() - offset) / 2);
  for (size_t k = 0; k < available; ++k) words[k] = v.word_at(offset + 2 * k);
  DecodedInstruction d;
  std::span<const uint16_t> span(words, available);
  if (!decode_instruction(span, d)) return false;
  if (format_class(d.row->iclass).layout == LAYOUT_ROTATE &&
      !same_relocation(v.reloc_at(address + 2), d.word_count > 2 ? v.reloc_at(address + 4) : nullptr)) {
    if (!decode_instruction(span, d, false)) return false;
  }
  uint32_t end = address + 2 * static_cast<uint32_t>(d.word_count);
  if (v.label_inside(address, end) || !relocations_fit(v, d, address, end)) return false;
  OperandWriter w{v, d, address, true, {}};
  std::string text = pad(std::string(d.row->mnemonic) + (d.byte_form ? ".B" : ""), MNEMONIC_WIDTH);
  for (int k = 0; k < d.operand_count; ++k) {
    if (k) text += ',';
    text += w.text(d.operand[k]);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  item = {address, end - address, text, w.comment};
  if (v.names.source_form && !w.fits) item = {address, end - address, words_text(v, offset, d.word_count), text};
  return true;
}

// A word or byte of data, with the relocation that sits on it.
DisasmItem data_item(const SectionView& v, size_t offset) {
  uint32_t address = v.s.vaddr + static_cast<uint32_t>(offset);
  const ObjectRelocation* r = v.reloc_at(address);
  bool word = address % 2 == 0 && v.s.data.size() - offset >= 2 && !v.label_inside(address, address + 2) &&
              !v.reloc_in(address + 1, address + 2) && !(r && r->type == R_RELBYTE);
  DisasmItem item{address, word ? 2u : 1u, "", ""};
  uint32_t value = word ? v.word_at(offset) : static_cast<uint8_t>(v.s.data[offset]);
  std::string directive = word ? ".word   " : ".byte   ";
  bool relocated = r && (word ? r->type == R_RELWORD : r->type == R_RELBYTE);
  if (relocated) {
    item.text = directive + relocated_value(v.file, v.names, v.index, *r, value, word ? 0xFFFF : 0xFF);
  } else {
    item.text = directive + source_number(value);
    // No data directive makes a program-counter-relative entry, nor one
    // that does not fit its item.
    if (r) item.comment = strprintf("relocation type 0x%02X not reproduced", r->type);
  }
  return item;
}

}  // namespace

bool is_code_section(const ObjectSection& s) {
  return (s.flags & SECTION_FLAG_TEXT) || s.nlnno != 0 ||
         std::any_of(s.relocs.begin(), s.relocs.end(), [](const ObjectRelocation& r) { return r.type == R_PCREL; });
}

std::vector<DisasmItem> disassemble_section(const ObjectFile& file, size_t index, const ObjectNames& names) {
  SectionView v(file, index, names);
  bool code = is_code_section(v.s);
  std::vector<DisasmItem> items;
  for (size_t offset = 0; offset < v.s.data.size();) {
    DisasmItem item;
    bool even = (v.s.vaddr + offset) % 2 == 0;
    if (!(code && even && instruction_item(v, offset, item))) item = data_item(v, offset);
    offset += item.size;
    items.push_back(std::move(item));
  }
  return items;
}

std::string listing_line(const DisasmItem& item, const std::string& data, uint32_t start) {
  size_t offset = item.address - start;
  std::string hex;
  if (item.size == 1) {
    hex = strprintf("%02X", static_cast<uint8_t>(data[offset]));
  } else {
    for (size_t k = 0; k < item.size; k += 2) {
      if (k) hex += ' ';
      hex += strprintf("%04X", static_cast<uint8_t>(data[offset + k]) | static_cast<uint8_t>(data[offset + k + 1]) << 8);
    }
  }
  std::string line = strprintf("  %04X  %-14s  ", item.address, hex.c_str());
  if (item.comment.empty()) return line + item.text + "\n";
  return line + pad(item.text, TEXT_WIDTH) + "; " + item.comment + "\n";
}
