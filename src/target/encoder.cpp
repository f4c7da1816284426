// Instruction sizing and encoding. Every format class is described by its
// row of the instruction table: how its operands map onto the two-operand
// instruction word (source and destination) and which bits the emulated
// instructions imply. Pass 1 and pass 2 derive the size from the same
// mapping, so that they agree wherever the operand modes agree. Encoding
// yields the words and the relocations they need; emitting them is a step
// of its own.
#include "target/encoder.h"

#include <algorithm>

#include "driver/assembler.h"
#include "sections/emit.h"
#include "target/instruction_table.h"

namespace {

constexpr uint16_t SOURCE_MODES =
    MODES_REGISTER | MODES_CONSTANT | MODES_MEMORY | MODE_INDIRECT | MODE_AUTOINC | MODE_IMMEDIATE;
constexpr uint16_t DESTINATION_MODES = MODES_REGISTER | MODES_MEMORY;

struct ModeBits {
  uint16_t modes;
  uint16_t source;       ///< As, bits 5-4
  uint16_t destination;  ///< Ad, bit 7
};

// The constant modes carry their own As bits (emit_instruction adds them).
constexpr ModeBits mode_bits[] = {
    {MODES_REGISTER | MODES_CONSTANT, 0x00, 0x00},
    {MODES_MEMORY, 0x10, 0x80},
    {MODE_INDIRECT, 0x20, 0x00},
    {MODE_AUTOINC | MODE_IMMEDIATE, 0x30, 0x00},
};

const ModeBits* bits_of(uint16_t mode) {
  for (const ModeBits& row : mode_bits) {
    if (row.modes & mode) return &row;
  }
  return nullptr;
}

/// The operands of an instruction seen as the source and destination of the
/// instruction word; either may be absent.
struct Shape {
  const Operand* source = nullptr;
  const Operand* destination = nullptr;
  int placed = 0;  ///< operands emit_instruction places (1: the one-operand field)
};

// RLA/RLC: the destination is a copy of the operand; @Rn and @Rn+ are
// addressed again as 0(Rn) and -2(Rn), where the register points after the
// increment.
Operand rotated_destination(const Operand& first) {
  Operand d = first;
  if (first.mode != MODE_INDIRECT && first.mode != MODE_AUTOINC) return d;
  d.mode = MODE_INDEXED;
  d.index = first.value;
  d.has_index = true;
  d.value = ExprValue{};
  if (first.mode == MODE_AUTOINC) {
    d.value.value = static_cast<uint32_t>(-2);
    d.value.negative = true;
  }
  return d;
}

Operand program_counter() {
  Operand pc;
  pc.mode = MODE_REG;
  pc.value.value = 0;
  return pc;
}

// Operand 2 of the classes that imply it.
void imply_second_operand(TargetState& t, uint8_t layout) {
  if (layout == LAYOUT_ROTATE) t.operand[2] = rotated_destination(t.operand[1]);
  if (layout == LAYOUT_BRANCH) t.operand[2] = program_counter();
}

// Fills operand 2 where the class implies it.
inline Shape shape_of(TargetState& t, uint8_t layout) {
  Operand* first = &t.operand[1];
  Operand* second = &t.operand[2];
  switch (layout) {
    case LAYOUT_TWO: return {first, second, 2};
    case LAYOUT_ONE: return {first, nullptr, 1};
    case LAYOUT_DESTINATION: return {nullptr, first, 1};
    case LAYOUT_ROTATE:
    case LAYOUT_BRANCH: imply_second_operand(t, layout); return {first, second, 2};
    default: return {};
  }
}

bool fits(const Operand* op, uint16_t modes) { return !op || (op->mode & modes) != 0; }

int extension_words(const Operand* op) { return op && (op->mode & MODES_EXTENSION) ? 1 : 0; }

int word_count(const Shape& sh) { return 1 + extension_words(sh.source) + extension_words(sh.destination); }

uint16_t shape_bits(const Shape& sh) {
  uint16_t bits = 0;
  if (sh.source) bits |= bits_of(sh.source->mode)->source;
  if (sh.destination) bits |= bits_of(sh.destination->mode)->destination;
  return bits;
}

// Parses what the layout takes; false when an operand is invalid.
bool parse_operands(Assembler& as, uint8_t layout) {
  if (parse_operand(as, 1) == MODE_INVALID) return false;
  if (layout == LAYOUT_TWO && parse_operand(as, 2) == MODE_INVALID) return false;
  return true;
}

uint32_t pass1_size(const Shape& sh) {
  if (!fits(sh.source, SOURCE_MODES | MODE_UNRESOLVED)) return 0;
  if (!fits(sh.destination, DESTINATION_MODES | MODE_UNRESOLVED)) return 0;
  return 2 * static_cast<uint32_t>(word_count(sh));
}

// Keeps the addresses of pass 1 for a statement whose operands do not fit.
void zero_fill(Assembler& as, uint32_t logged) {
  emit_zeros(as, logged);
  report_message(as, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION);
}

char encode_jump(Assembler& as) {
  Operand& target = as.target.operand[1];
  if (target.mode == MODE_SYMBOLIC) target.mode = MODE_JUMP_TARGET;
  if (target.mode & (MODE_JUMP_TARGET | MODE_LOCAL_LABEL)) return emit_instruction(as, 0, 1, 1);
  emit_word(as, 0);
  report_message(as, MSG_INVALID_OPERAND_OR_OPERAND_COMBINATION);
  return ' ';
}

// The extension word of operand `op` at `offset` from the statement start,
// which is the location counter while its words are not emitted; a
// relocatable value adds its request to `e`.
uint16_t extension_word(Assembler& as, const Operand& op, int offset, Encoding& e) {
  const ExprValue& v = op.value;
  uint32_t value = v.value;
  if (!(v.kind & EXPR_ABS)) {
    e.relocs[e.reloc_count++] = {&v, static_cast<int16_t>(offset), op.mode == MODE_SYMBOLIC ? R_PCREL : R_RELWORD};
  } else if (v.negative ? static_cast<int32_t>(v.value) < -0x8000 : v.value > 0xFFFF) {
    report_message(as, MSG_VALUE_IS_OUT_OF_RANGE);
  }
  if (op.mode == MODE_SYMBOLIC) value -= as.sections.location_counter + static_cast<uint32_t>(offset);
  return static_cast<uint16_t>(value);
}

// The register an operand names in its register field.
uint16_t register_field(const Operand& op) {
  switch (op.mode) {
    case MODE_CONST_R2:
    case MODE_ABSOLUTE: return 2;
    case MODE_CONST_R3: return 3;
    case MODE_INDEXED: return static_cast<uint16_t>(op.index.value & 0xF);
    case MODE_SYMBOLIC:
    case MODE_IMMEDIATE: return 0;
    default: return static_cast<uint16_t>(op.value.value & 0xF);
  }
}

// ---- replay ----
//
// An instruction whose operands are only registers and constants encodes
// to the same words in both passes, wherever it stands: pass 1 encodes it
// and keeps the words, and pass 2 takes them when the statement reads the
// same, without parsing the operands again. The size pass 1 logs says so.

// The most bytes one instruction takes: its word and two extension words.
constexpr uint32_t MAX_INSTRUCTION_BYTES = 6;
// Added to the logged size of an instruction kept for replay.
constexpr uint32_t SIZE_REPLAYED = 8;
static_assert(SIZE_REPLAYED > MAX_INSTRUCTION_BYTES, "the mark leaves every size readable");

// A record: the fingerprint of the statement's text in two words, the
// length of that text, then the instruction's words.
constexpr size_t FINGERPRINT_WORDS = 2;
constexpr size_t RECORD_HEAD = FINGERPRINT_WORDS + 1;

// The first `length` bytes of the text the statement is scanned from, with
// the operation it names: a pass 2 statement whose fingerprint is that of
// the one pass 1 kept is taken to read the same. The comment is left out,
// so that a long one costs nothing.
inline uint32_t statement_fingerprint(const Assembler& as, int length) {
  constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ull;
  const char* p = as.scan.scan_text.data();
  size_t n = static_cast<size_t>(length);
  uint64_t h = (n << 32 | as.target.current_opcode) * MULTIPLIER;
  if (n < 8) {
    for (size_t k = 0; k < n; ++k) h = (h ^ static_cast<uint8_t>(p[k])) * MULTIPLIER;
  } else {
    // Eight bytes at a time; the last eight overlap the ones before them
    // rather than read past the statement.
    for (; n > 8; p += 8, n -= 8) h = (h ^ load_word(p)) * MULTIPLIER;
    h = (h ^ load_word(p + n - 8)) * MULTIPLIER;
  }
  return static_cast<uint32_t>(h >> 32);
}

// The line is scanned as it stands: no substitution has changed it, none
// is in progress, and none can happen in the operands.
inline bool scanned_as_written(const Assembler& as) {
  const ScanState& s = as.scan;
  return s.subst_depth == 0 && !as.subst.line_substituted && !substitution_possible(s, as.subst);
}

// An operand that encodes alike in both passes: an absolute value of
// constants and registers, in a mode that no place or later definition
// decides.
inline bool constant_operand(const Operand* op) {
  if (!op) return true;
  constexpr uint16_t plain = MODES_REGISTER | MODES_CONSTANT | MODE_INDIRECT | MODE_AUTOINC | MODE_IMMEDIATE |
                             MODE_ABSOLUTE;
  bool abs_defined = (op->value.kind & EXPR_ABS) && op->value.defined;
  if (op->mode & plain) return abs_defined;
  if (op->mode != MODE_INDEXED) return false;
  return abs_defined && op->index.is_register && (op->index.kind & EXPR_ABS) && op->index.defined;
}

// Pass 1, after an instruction of `size` bytes of shape `sh` was sized:
// keeps its words for pass 2 when its operands allow, the statement has
// ended, and neither the parse nor the encoding raised a message since
// `reports`, nor read a varying term since `varying`. True when kept.
bool keep_for_replay(Assembler& as, const FormatClass& row, const Shape& sh, uint32_t size, uint32_t reports,
                     uint32_t varying) {
  TargetState& t = as.target;
  if (size == 0 || as.expr.varying_terms != varying || as.scan.token_kind != TOK_END || !scanned_as_written(as)) {
    return false;
  }
  // Sized, so the operands fit; none is unresolved, so they fit pass 2 too.
  if (!constant_operand(sh.source) || !constant_operand(sh.destination)) return false;
  // The statement's own text: up to its comment, or the whole line.
  int length = as.scan.comment_pos >= 0 ? as.scan.comment_pos : as.scan.scan_last;
  if (length > UINT16_MAX) return false;
  t.current_opcode = t.instruction->opcode;
  Encoding e = encode_words(as, static_cast<uint16_t>(row.implied | shape_bits(sh)), sh.placed, word_count(sh));
  if (e.reloc_count != 0 || as.diag.pass1_reports != reports) return false;
  uint32_t fingerprint = statement_fingerprint(as, length);
  uint16_t* record = t.replay.append(RECORD_HEAD + static_cast<size_t>(e.word_count));
  record[0] = static_cast<uint16_t>(fingerprint);
  record[1] = static_cast<uint16_t>(fingerprint >> 16);
  record[2] = static_cast<uint16_t>(length);
  for (int k = 0; k < e.word_count; ++k) record[RECORD_HEAD + static_cast<size_t>(k)] = e.words[k];
  return true;
}

// A logged instruction size, and whether pass 1 kept the instruction's
// record for replay.
struct LoggedSize {
  uint32_t size;
  bool replayed;
};

LoggedSize split_logged_size(uint32_t logged) {
  if (logged >= SIZE_REPLAYED) return {logged - SIZE_REPLAYED, true};
  return {logged, false};
}

// The size pass 1 gave this instruction; a replayed one's record is
// stepped over. A size that no instruction can have means the passes read
// other text: a conflict, with nothing to fill.
uint32_t logged_instruction_size(Assembler& as) {
  LoggedSize logged = split_logged_size(read_logged_value(as, LOG_INSTRUCTION_SIZE));
  if (logged.replayed) as.target.replay.skip(RECORD_HEAD + logged.size / 2);
  if (logged.size <= MAX_INSTRUCTION_BYTES) return logged.size;
  report_message(as, MSG_PASS1_PASS2_OPERAND_CONFLICT);
  return 0;
}

// Pass 2: emits the instruction pass 1 kept for it, if this line is the
// one it kept, and ends the statement; false when the operands are to be
// parsed.
bool replay_instruction(Assembler& as) {
  std::optional<uint32_t> peeked = as.sections.value_log.peek_logged_value(LOG_INSTRUCTION_SIZE);
  if (!peeked) return false;
  LoggedSize logged = split_logged_size(*peeked);
  if (!logged.replayed || logged.size > MAX_INSTRUCTION_BYTES || !scanned_as_written(as)) return false;
  size_t words = logged.size / 2;
  const uint16_t* record = as.target.replay.peek(RECORD_HEAD + words);
  if (!record) return false;
  // The statement ends as it did in pass 1: at a ";" or at the line's end.
  const ScanState& s = as.scan;
  int length = record[2];
  if (length > s.scan_last || (length < s.scan_last && s.scan_text[static_cast<size_t>(length)] != ';')) return false;
  if ((record[0] | uint32_t{record[1]} << 16) != statement_fingerprint(as, length)) return false;
  logged_instruction_size(as);  // steps over the record, whose words stay in place
  emit_words(as, record + RECORD_HEAD, static_cast<int>(words));
  end_scan(as.scan);
  return true;
}

}  // namespace

void size_instruction(Assembler& as, const Operation& instruction) {
  SectionState& sec = as.sections;
  TargetState& t = as.target;
  t.instruction = &instruction;
  const FormatClass& row = format_class(instruction.iclass);
  t.operand[1].mode = 0;
  t.operand[2].mode = 0;
  sec.statement_size = 0;
  if (row.layout == LAYOUT_FIXED) {
    sec.statement_size = 2;
    return;
  }
  uint32_t reports = as.diag.pass1_reports;
  uint32_t varying = as.expr.varying_terms;
  next_token(as);
  uint32_t size = 0;
  bool kept = false;
  if (parse_operands(as, row.layout)) {
    if (row.layout == LAYOUT_JUMP) {
      size = 2;
    } else {
      Shape sh = shape_of(t, row.layout);
      size = pass1_size(sh);
      kept = keep_for_replay(as, row, sh, size, reports, varying);
    }
  }
  sec.statement_size = size;
  // An invalid operand logs a size too (0), so that pass 2, which reads
  // one for every instruction with operands, stays in step with the log.
  sec.value_log.log_value(kept ? size + SIZE_REPLAYED : size, LOG_INSTRUCTION_SIZE);
}

// A replayed instruction has only absolute operands, and so a blank mark.
char encode_instruction(Assembler& as, const Operation& instruction) {
  TargetState& t = as.target;
  const FormatClass& row = format_class(instruction.iclass);
  t.instruction = &instruction;
  t.current_opcode = instruction.opcode;
  if (row.layout != LAYOUT_FIXED && replay_instruction(as)) return ' ';
  next_token(as);
  if (row.layout == LAYOUT_FIXED) {
    char mark = emit_instruction(as, row.implied, 0, 1);
    if (as.scan.token_kind != TOK_END) {
      report_message(as, MSG_W_TRAILING_OPERAND_S);
      next_token(as);
    }
    return mark;
  }
  bool parsed = parse_operands(as, row.layout);
  uint32_t logged = logged_instruction_size(as);
  if (!parsed) {
    // Reported by the parser. Where pass 1 could still size the statement,
    // its bytes are kept so that the later addresses do not move.
    emit_zeros(as, logged);
    return ' ';
  }
  if (row.layout == LAYOUT_JUMP) return encode_jump(as);
  Shape sh = shape_of(t, row.layout);
  if (!fits(sh.source, SOURCE_MODES) || !fits(sh.destination, DESTINATION_MODES)) {
    zero_fill(as, logged);
    return ' ';
  }
  int words = word_count(sh);
  uint32_t needed = 2 * static_cast<uint32_t>(words);
  if (row.compares_size && logged > needed) shrink_section_symbols(as, logged - needed);
  return emit_instruction(as, static_cast<uint16_t>(row.implied | shape_bits(sh)), sh.placed, words);
}

Encoding encode_words(Assembler& as, uint16_t mode_bits, int operand_count, int word_count) {
  TargetState& t = as.target;
  Encoding e;
  char& marker = e.mark;
  int words = e.word_count = std::clamp(word_count, 1, 3);
  uint16_t* w = e.words;
  w[0] = static_cast<uint16_t>(t.current_opcode | mode_bits);
  for (int i = 1; i <= operand_count && i <= 2; ++i) {
    Operand& op = t.operand[static_cast<size_t>(i)];
    if (marker == ' ') marker = listing_mark(op.value);
    if (marker == ' ' && op.has_index) marker = listing_mark(op.index);
    // The source register of the two-operand format sits in bits 11-8;
    // every other operand register in bits 3-0.
    int shift = (i == 1 && operand_count == 2) ? 8 : 0;
    switch (op.mode) {
      case MODE_CONST_R2:
      case MODE_CONST_R3: w[0] |= static_cast<uint16_t>((op.value.value & 3) << 4); [[fallthrough]];
      case MODE_REG:
      case MODE_STATUS_REG:
      case MODE_INDIRECT:
      case MODE_AUTOINC: w[0] |= static_cast<uint16_t>(register_field(op) << shift); break;
      case MODE_ABSOLUTE:
      case MODE_INDEXED:
      case MODE_SYMBOLIC:
      case MODE_IMMEDIATE: {
        w[0] |= static_cast<uint16_t>(register_field(op) << shift);
        int slot = (i == 2 && words == 3) ? 2 : 1;
        if (slot < words) w[slot] = extension_word(as, op, 2 * slot, e);
        break;
      }
      case MODE_LOCAL_LABEL: {
        int digit = static_cast<int>(op.value.value);
        op.value = ExprValue{};
        op.value.value = local_label_value(as, digit);
        op.value.kind = EXPR_RELOC;
        op.value.section = as.sections.current_section;
        [[fallthrough]];
      }
      case MODE_JUMP_TARGET: {
        uint32_t pc = as.sections.location_counter + 2 * static_cast<uint32_t>(words);
        w[0] |= jump_offset(as, op.value, pc);
        break;
      }
      default: break;
    }
  }
  return e;
}

void emit_encoding(Assembler& as, const Encoding& e) {
  // The relocations are taken at the statement's start: their offsets
  // count from there.
  for (int k = 0; k < e.reloc_count; ++k) {
    const RelocationRequest& r = e.relocs[k];
    add_relocation(as, *r.value, r.offset, r.type);
  }
  emit_words(as, e.words, e.word_count);
}

char emit_instruction(Assembler& as, uint16_t mode_bits, int operand_count, int word_count) {
  Encoding e = encode_words(as, mode_bits, operand_count, word_count);
  emit_encoding(as, e);
  return e.mark;
}

uint16_t jump_offset(Assembler& as, const ExprValue& target, uint32_t pc) {
  if (target.kind & EXPR_LOAD) {
    report_message(as, MSG_NO_RELATIVE_JUMPS_TO_LABEL_DEFINED_SYMBOLS);
    return 0;
  }
  if (target.kind & EXPR_EXTERN) {
    report_message(as, MSG_RELATIVE_JUMPS_TO_EXTERNALS_ARE_NOT_ALLOWED);
    return 0;
  }
  if (!(target.kind & EXPR_RELOC)) return 0;
  // The distance is taken in full, so that a target 64K away cannot wrap
  // into range.
  int64_t address = target.negative ? static_cast<int32_t>(target.value) : static_cast<int64_t>(target.value);
  int64_t d = address - static_cast<int64_t>(pc);
  if (target.section != as.sections.current_section || d > 1022 || d < -1024) {
    report_message(as, MSG_ILLEGAL_RELATIVE_ADDRESS);
  }
  if (d & 1) report_message(as, MSG_OFFSET_MUST_POINT_TO_EVEN_WORD_ADDRESS);
  return static_cast<uint16_t>((d >> 1) & 0x3FF);
}

void shrink_section_symbols(Assembler& as, uint32_t n) {
  const Section* section = as.sections.current_section;
  // The statement's own labels stay where they are; everything after it
  // takes the addresses of pass 2. Its words are not emitted yet, so it
  // starts at the location counter.
  uint32_t start = as.sections.location_counter;
  for (Symbol& s : as.symbols.symbol_store) {
    if (s.section == section && s.value > start) s.value -= n;
  }
  report_message(as, MSG_REGISTER_SYMBOL_USED_BEFORE_DEFINITION);
}

