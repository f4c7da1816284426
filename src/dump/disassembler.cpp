// A section is read as a sequence of items: at each even address of a
// code section the words may be read as an instruction whose relocations
// sit on its extension words, each as its operand makes it, and which no
// label splits; anything else is one `.word` (or a `.byte` at an odd
// address or the end). The words alone do not always tell where an
// instruction starts: data in code, or an external register (register 0 in
// the object, so that `@GR+` reads as `#x`), can make a walk from the start
// swallow the first word of an instruction and leave its program-counter
// relative field, which no data directive makes, stranded. So every way of
// reading is weighed by the relocations it cannot make again, from the end
// of the section back, and the walk takes at each address the first item
// that loses no more than the best.
#include "dump/disassembler.h"

#include <algorithm>
#include <span>

#include "base/format.h"
#include "coff/relocation.h"
#include "isa/decoder.h"

namespace {

constexpr size_t MNEMONIC_WIDTH = 8;
constexpr size_t TEXT_WIDTH = 32;  ///< where a comment starts
constexpr size_t MAX_WORDS = 3;    ///< an instruction word and two extension words

const char* const register_text[16] = {"PC", "SP",  "SR",  "R3",  "R4",  "R5",  "R6",  "R7",
                                       "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"};

/// One section with its relocations sorted by address.
struct SectionView {
  // The view keeps references, and relocs points into the section's own list, so the object file
  // and the names must outlive it unchanged.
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
  uint32_t address_of(size_t offset) const { return s.vaddr + static_cast<uint32_t>(offset); }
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
  /// How many relocations lie on [from, to).
  size_t relocs_in(uint32_t from, uint32_t to) const {
    auto first = std::lower_bound(relocs.begin(), relocs.end(), from,
                                  [](const ObjectRelocation* r, uint32_t a) { return r->vaddr < a; });
    auto last = std::lower_bound(first, relocs.end(), to,
                                 [](const ObjectRelocation* r, uint32_t a) { return r->vaddr < a; });
    return static_cast<size_t>(last - first);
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
  /// Whether the text may name the target of `r`: always in a listing; in
  /// source form when a source can name it.
  bool names_target(const ObjectRelocation& r) const { return !names.source_form || source_can_name(file, r); }
};

// Text already as wide as the column is returned whole, never cut.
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
  std::vector<const ObjectRelocation*> written;  ///< the relocations the operands make again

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

  // The relocation on the operand's extension word, when the text can
  // name its target; a rotation's second word goes with its first.
  const ObjectRelocation* relocation(const DecodedOperand& o) {
    const ObjectRelocation* r = o.slot ? v.reloc_at(address + 2u * o.slot) : nullptr;
    if (!r || !v.names_target(*r)) return nullptr;
    written.push_back(r);
    if (format_class(d.row->iclass).layout == LAYOUT_ROTATE && d.word_count > 2) {
      if (const ObjectRelocation* second = v.reloc_at(address + 4)) written.push_back(second);
    }
    return r;
  }

  std::string text(const DecodedOperand& o) {
    uint32_t ext_address = address + 2u * o.slot;
    const ObjectRelocation* r = relocation(o);
    bool one_operand = format_class(d.row->iclass).layout == LAYOUT_ONE;
    std::string reg = register_text[o.reg & 0xF];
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
  // Two missing relocations count as alike, one missing and one present do not.
  if (!a || !b) return a == b;
  return a->type == b->type && a->symndx == b->symndx;
}

// The operand whose extension word is word `slot` of the instruction; a
// rotation shows one operand for its two words.
const DecodedOperand* operand_in_slot(const DecodedInstruction& d, uint32_t slot) {
  for (int k = 0; k < d.operand_count; ++k) {
    if (d.operand[k].slot != 0 && d.operand[k].slot == slot) return &d.operand[k];
  }
  if (format_class(d.row->iclass).layout == LAYOUT_ROTATE && slot == 2 && d.word_count > 2) return &d.operand[0];
  return nullptr;
}

// Relocations may sit only on the extension words, each as its operand
// makes it: a word relocation on any, a program-counter-relative one only
// on a symbolic operand.
bool relocations_fit(const SectionView& v, const DecodedInstruction& d, uint32_t address) {
  uint32_t end = address + 2 * static_cast<uint32_t>(d.word_count);
  for (const ObjectRelocation* r = v.reloc_from(address); r && r->vaddr < end; r = v.reloc_from(r->vaddr + 1)) {
    uint32_t distance = r->vaddr - address;
    const DecodedOperand* o = distance % 2 ? nullptr : operand_in_slot(d, distance / 2);
    if (!o) return false;
    if (r->type != R_RELWORD && !(r->type == R_PCREL && o->kind == OPK_SYMBOLIC)) return false;
  }
  return true;
}

// The instruction with its `#x` source read as `@PC+`, which the assembler
// encodes with the same bits and no extension word: the destination's word
// comes one place earlier. False when the source is no immediate.
bool read_as_pc_autoincrement(std::span<const uint16_t> words, DecodedInstruction& d) {
  DecodedOperand* source = nullptr;
  for (int k = 0; k < d.operand_count; ++k) {
    if (d.operand[k].kind == OPK_IMMEDIATE && d.operand[k].role == ROLE_SOURCE) source = &d.operand[k];
  }
  if (!source) return false;
  source->kind = OPK_AUTOINC;
  source->slot = 0;
  source->value = 0;
  for (int k = 0; k < d.operand_count; ++k) {
    DecodedOperand& o = d.operand[k];
    if (o.slot == 2) {
      o.slot = 1;
      o.value = words[1];
    }
  }
  --d.word_count;
  return true;
}

// The ways to read the words at `offset` as an instruction: as decoded (a
// rotation whose two words are relocated differently in its core form),
// then with an immediate source as `@PC+`.
// Only the relocations tell these apart: an external register, say, is
// register 0 in the object, so `@GR+` has the bits of `#x`.
size_t instruction_readings(const SectionView& v, size_t offset, DecodedInstruction (&out)[2]) {
  uint32_t address = v.address_of(offset);
  uint16_t words[MAX_WORDS];
  size_t available = std::min(MAX_WORDS, (v.s.data.size() - offset) / 2);
  for (size_t k = 0; k < available; ++k) words[k] = v.word_at(offset + 2 * k);
  std::span<const uint16_t> span(words, available);
  DecodedInstruction d;
  if (!decode_instruction(span, d)) return 0;
  if (format_class(d.row->iclass).layout == LAYOUT_ROTATE &&
      !same_relocation(v.reloc_at(address + 2), d.word_count > 2 ? v.reloc_at(address + 4) : nullptr)) {
    if (!decode_instruction(span, d, false)) return 0;
  }
  size_t n = 0;
  out[n++] = d;
  if (read_as_pc_autoincrement(span, d)) out[n++] = d;
  return n;
}

// An instruction's words as `.word`, each word relocated as a data word
// (`symbol+offset`) written so; a program-counter-relative word has no such
// expression, as no data directive makes one.
std::string words_text(const SectionView& v, size_t offset, int count, std::vector<const ObjectRelocation*>& written) {
  std::string out = ".word   ";
  for (int k = 0; k < count; ++k) {
    size_t at = offset + 2 * static_cast<size_t>(k);
    const ObjectRelocation* r = v.reloc_at(v.address_of(at));
    if (k) out += ',';
    if (r && r->type == R_RELWORD && v.names_target(*r)) {
      out += relocated_value(v.file, v.names, v.index, *r, v.word_at(at), 0xFFFF);
      written.push_back(r);
    } else {
      out += source_number(v.word_at(at));
    }
  }
  return out;
}

/// An item, and how many relocations on its bytes its text does not make again.
struct Candidate {
  DisasmItem item;
  size_t lost = 0;
};

// The reading `d` at `offset` as an item; false when it is no candidate
// (a relocation on its first word or where no operand makes it, a label
// inside). Without `text` only the size and the loss are worked out, and
// the text only where relocations make it matter.
bool instruction_candidate(const SectionView& v, size_t offset, const DecodedInstruction& d, bool text,
                           Candidate& c) {
  uint32_t address = v.address_of(offset);
  uint32_t end = address + 2 * static_cast<uint32_t>(d.word_count);
  if (v.reloc_at(address) || v.label_inside(address, end) || !relocations_fit(v, d, address)) return false;
  c = Candidate{{address, end - address, "", "", {}}, 0};
  size_t relocs = v.relocs_in(address, end);
  if (!text && relocs == 0) return true;
  OperandWriter w{v, d, address, true, {}, {}};
  std::string statement = pad(std::string(d.row->mnemonic) + (d.byte_form ? ".B" : ""), MNEMONIC_WIDTH);
  for (int k = 0; k < d.operand_count; ++k) {
    if (k) statement += ',';
    statement += w.text(d.operand[k]);
  }
  while (!statement.empty() && statement.back() == ' ') statement.pop_back();
  if (v.names.source_form && !w.fits) {
    std::vector<const ObjectRelocation*> written;
    c.item.text = words_text(v, offset, d.word_count, written);
    c.item.comment = statement;
    c.item.relocations = std::move(written);
  } else {
    c.item.text = statement;
    c.item.comment = w.comment;
    c.item.relocations = std::move(w.written);
  }
  c.lost = relocs - c.item.relocations.size();
  return true;
}

// A word or byte of data, with the relocation that sits on it; without
// `text` only its size and loss.
Candidate data_candidate(const SectionView& v, size_t offset, bool text) {
  uint32_t address = v.address_of(offset);
  const ObjectRelocation* r = v.reloc_at(address);
  bool word = address % 2 == 0 && v.s.data.size() - offset >= 2 && !v.label_inside(address, address + 2) &&
              !v.reloc_in(address + 1, address + 2) && !(r && r->type == R_RELBYTE);
  bool relocated = r && (word ? r->type == R_RELWORD : r->type == R_RELBYTE) && v.names_target(*r);
  Candidate c{{address, word ? 2u : 1u, "", "", {}}, 0};
  DisasmItem& item = c.item;
  if (relocated) item.relocations.push_back(r);
  c.lost = (r ? v.relocs_in(address, address + item.size) : 0) - item.relocations.size();
  if (!text) return c;
  uint32_t value = word ? v.word_at(offset) : static_cast<uint8_t>(v.s.data[offset]);
  std::string directive = word ? ".word   " : ".byte   ";
  if (relocated) {
    item.text = directive + relocated_value(v.file, v.names, v.index, *r, value, word ? 0xFFFF : 0xFF);
  } else {
    item.text = directive + source_number(value);
    // No data directive makes a program-counter-relative entry, nor one
    // that does not fit its item, nor one whose target has no source name.
    if (r) item.comment = strprintf("relocation type 0x%02X not reproduced", r->type);
  }
  return c;
}

/// The items that may start at an address, in the order a walk prefers
/// them: the words as decoded, then data, then the other reading, which
/// only a relocation it makes again can make the choice.
enum CandidateKind : uint8_t { AS_DECODED, AS_DATA, AS_PC_AUTOINCREMENT };

// The instruction candidate of `kind` at `offset`; false when there is none.
bool instruction_at(const SectionView& v, bool code, size_t offset, CandidateKind kind, Candidate& c) {
  if (!code || v.address_of(offset) % 2 != 0) return false;
  DecodedInstruction readings[2];
  size_t n = instruction_readings(v, offset, readings);
  size_t k = kind == AS_DECODED ? 0 : 1;
  return k < n && instruction_candidate(v, offset, readings[k], true, c);
}

// For each offset, the kind of candidate to take: the first whose loss,
// with the least loss from where it ends, is the least from the offset on.
// Without relocations nothing can be lost, and outside code there is only
// data: no choice to make.
std::vector<CandidateKind> best_choices(const SectionView& v, bool code) {
  if (v.relocs.empty() || !code) return {};
  size_t n = v.s.data.size();
  std::vector<CandidateKind> choice(n, AS_DECODED);
  std::vector<size_t> lost_from(n + 1, 0);
  for (size_t offset = n; offset-- > 0;) {
    size_t best = SIZE_MAX;
    auto weigh = [&](CandidateKind kind, const Candidate& c) {
      size_t lost = c.lost + lost_from[offset + c.item.size];
      if (lost < best) {
        best = lost;
        choice[offset] = kind;
      }
    };
    DecodedInstruction readings[2];
    size_t count = v.address_of(offset) % 2 == 0 ? instruction_readings(v, offset, readings) : 0;
    Candidate c;
    if (count > 0 && instruction_candidate(v, offset, readings[0], false, c)) weigh(AS_DECODED, c);
    weigh(AS_DATA, data_candidate(v, offset, false));
    if (count > 1 && instruction_candidate(v, offset, readings[1], false, c)) weigh(AS_PC_AUTOINCREMENT, c);
    lost_from[offset] = best;
  }
  return choice;
}

}  // namespace

bool is_code_section(const ObjectSection& s) {
  return (s.flags & SECTION_FLAG_TEXT) || s.nlnno != 0 ||
         std::any_of(s.relocs.begin(), s.relocs.end(), [](const ObjectRelocation& r) { return r.type == R_PCREL; });
}

std::vector<DisasmItem> disassemble_section(const ObjectFile& file, size_t index, const ObjectNames& names) {
  SectionView v(file, index, names);
  bool code = is_code_section(v.s);
  std::vector<CandidateKind> choice = best_choices(v, code);
  std::vector<DisasmItem> items;
  for (size_t offset = 0; offset < v.s.data.size();) {
    CandidateKind kind = choice.empty() ? AS_DECODED : choice[offset];
    Candidate c;
    if (kind == AS_DATA || !instruction_at(v, code, offset, kind, c)) c = data_candidate(v, offset, true);
    offset += c.item.size;
    items.push_back(std::move(c.item));
  }
  return items;
}

std::string listing_line(const DisasmItem& item, const std::string& data, uint32_t start) {
  // `data` must be the bytes that begin at address `start`, the section's raw data for an item of
  // that section.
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
  // Fourteen columns hold the longest instruction, three words of four digits with two blanks
  // between them, so the texts line up.
  std::string line = strprintf("  %04X  %-14s  ", item.address, hex.c_str());
  if (item.comment.empty()) return line + item.text + "\n";
  return line + pad(item.text, TEXT_WIDTH) + "; " + item.comment + "\n";
}
