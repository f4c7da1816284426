// The replay of pass-1 encodings: which instructions pass 1 keeps, the
// record it keeps for each, the mark in the logged size, and the test by
// which pass 2 takes a record back. Encoding is the encoder's
// (encode_shape); the record store is target/replay_store.h.
#include "target/replay.h"

#include "driver/assembler.h"
#include "sections/emit.h"
#include "symbols/name_words.h"
#include "target/encoder.h"

namespace {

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

// A value the same in both passes: made of constant terms alone (numbers,
// strings, reals, predefined registers), absolute and defined.
inline bool constant_value(const ExprValue& v) { return v.constant_only && (v.kind & EXPR_ABS) && v.defined; }

// An operand that encodes alike in both passes: constant values in a mode
// that no place or later definition decides.
inline bool constant_operand(const Operand* op) {
  if (!op) return true;
  constexpr uint16_t plain = MODES_REGISTER | MODES_CONSTANT | MODE_INDIRECT | MODE_AUTOINC | MODE_IMMEDIATE |
                             MODE_ABSOLUTE;
  if (op->mode & plain) return constant_value(op->value);
  if (op->mode != MODE_INDEXED) return false;
  return constant_value(op->value) && op->index.is_register && constant_value(op->index);
}

// Pass 1, after an instruction of `size` bytes of shape `sh` was sized:
// keeps its words for pass 2 when its operands allow, the statement has
// ended, and neither the parse nor the encoding raised a message since
// `mark`. True when kept.
bool keep_for_replay(Assembler& as, const InstructionShape& sh, uint32_t size, ReplayMark mark) {
  TargetState& t = as.target;
  if (!t.replay_enabled || size == 0 || as.scan.token_kind != TOK_END || !scanned_as_written(as)) return false;
  // Sized, so the operands fit; none is unresolved, so they fit pass 2 too.
  if (!constant_operand(sh.source) || !constant_operand(sh.destination)) return false;
  // The statement's own text: up to its comment, or the whole line.
  int length = as.scan.comment_pos >= 0 ? as.scan.comment_pos : as.scan.scan_last;
  if (length > UINT16_MAX) return false;
  t.current_opcode = t.instruction->opcode;
  Encoding e = encode_shape(as, sh);
  if (e.reloc_count != 0 || as.diag.pass1_reports != mark.reports) return false;
  uint32_t fingerprint = statement_fingerprint(as, length);
  uint16_t* record = t.replay.append(RECORD_HEAD + static_cast<size_t>(e.word_count));
  record[0] = static_cast<uint16_t>(fingerprint);
  record[1] = static_cast<uint16_t>(fingerprint >> 16);
  record[2] = static_cast<uint16_t>(length);
  // At most three words: copied one by one, not by a call to copy them.
  uint16_t* words = record + RECORD_HEAD;
  words[0] = e.words[0];
  if (e.word_count > 1) words[1] = e.words[1];
  if (e.word_count > 2) words[2] = e.words[2];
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

}  // namespace

void log_instruction_size(Assembler& as, uint32_t size, const InstructionShape* shape, ReplayMark mark) {
  bool kept = shape && keep_for_replay(as, *shape, size, mark);
  as.sections.value_log.log_value(kept ? size + SIZE_REPLAYED : size, LOG_INSTRUCTION_SIZE);
}

uint32_t logged_instruction_size(Assembler& as) {
  LoggedSize logged = split_logged_size(read_logged_value(as, LOG_INSTRUCTION_SIZE));
  if (logged.replayed) as.target.replay.skip(RECORD_HEAD + logged.size / 2);
  if (logged.size <= MAX_INSTRUCTION_BYTES) return logged.size;
  report_message(as, MSG_PASS1_PASS2_OPERAND_CONFLICT);
  return 0;
}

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
