// The executor. Every access goes through one lookup in the attribute
// table: plain RAM and ROM take the fast path, everything else (host
// registers, strict I/O, bytes under a cached instruction, faults) the slow
// one. A fault is thrown as SimFault and caught once, around the run loop,
// where the one register an autoincrement may have moved is put back; no
// memory has been written by then, since an instruction's write comes last
// (and a push checks its stack word first).
//
// The loop is instantiated twice, with and without tracing, so that a run
// without a trace pays nothing for it; the helpers of an instruction are
// inlined into the loop's one switch.
#include "sim/execute.h"

#include <algorithm>

#include "base/format.h"
#include "base/host.h"
#include "sim/decode.h"

namespace {

struct SimFault {
  std::string what;
};

[[noreturn]] void fault_at(const char* what, uint32_t address) {
  throw SimFault{strprintf("%s %04X", what, address & 0xFFFF)};
}

// Host registers.

uint16_t host_read(Machine& m, uint16_t a, bool byte) {
  switch (a) {
    case HOST_GETC:
      if (!m.input_read) {
        m.input_read = true;
        if (m.host) m.input = m.host->read_standard_input().value_or("");
      }
      // At the end of input a word read gives FFFF, which no input byte can produce; a byte read
      // gives FF.
      if (m.input_pos >= m.input.size()) return byte ? 0xFF : 0xFFFF;
      return static_cast<uint8_t>(m.input[m.input_pos++]);
    case HOST_CYCLES: {
      uint16_t low = static_cast<uint16_t>(m.cycles);
      // Reading the low word latches bits 31-16, so a program that reads low then high gets two
      // halves of the same count even though cycles pass in between.
      m.cycles_latch = static_cast<uint16_t>(m.cycles >> 16);
      return byte ? low & 0xFF : low;
    }
    case HOST_CYCLES_HIGH: return byte ? m.cycles_latch & 0xFF : m.cycles_latch;
    default: return 0;
  }
}

void host_write(Machine& m, uint16_t a, uint16_t v, bool byte) {
  switch (a) {
    case HOST_PUTC:
      m.output += static_cast<char>(v & 0xFF);
      if (m.output.size() >= 4096) flush_output(m);
      break;
    case HOST_EXIT:
      m.exit_value = byte ? v & 0xFF : v;
      m.exit_pending = true;
      // Makes the loop's event test true before the next instruction, where boundary sees
      // exit_pending and ends the run.
      m.next_event = 0;
      break;
    default: break;
  }
}

// The slow paths: faults, host registers, strict I/O.

[[noreturn]] void access_fault(const Machine& m, uint16_t a, bool write) {
  if (write && (m.attr[a] & MEM_READ)) fault_at("write to ROM at", a);
  fault_at("access outside memory at", a);
}

// Readability is checked for each byte first, so the fault names the byte that failed. Host
// registers are handled before the strict test, which would otherwise fault them as I/O.
uint16_t read_slow(Machine& m, uint16_t a, bool byte) {
  for (int k = 0; k < (byte ? 1 : 2); ++k) {
    uint16_t b = static_cast<uint16_t>(a + k);
    if (!(m.attr[b] & MEM_READ)) access_fault(m, b, false);
  }
  if (m.attr[a] & MEM_HOST) return host_read(m, a, byte);
  if (m.attr[a] & MEM_STRICT) fault_at("I/O access at", a);
  return byte ? m.mem[a] : static_cast<uint16_t>(m.mem[a] | m.mem[a + 1u] << 8);
}

// Both bytes are checked before either is stored, so a word that is half writable changes nothing.
void write_slow(Machine& m, uint16_t a, uint16_t v, bool byte) {
  for (int k = 0; k < (byte ? 1 : 2); ++k) {
    uint16_t b = static_cast<uint16_t>(a + k);
    if (!(m.attr[b] & MEM_WRITE)) access_fault(m, b, true);
  }
  if (m.attr[a] & MEM_HOST) return host_write(m, a, v, byte);
  if (m.attr[a] & MEM_STRICT) fault_at("I/O access at", a);
  for (int k = 0; k < (byte ? 1 : 2); ++k) {
    uint16_t b = static_cast<uint16_t>(a + k);
    // Done per byte, since the two bytes of a word may belong to different cached instructions.
    // Only the slot's state changes, so the instruction now running can still read its own entry.
    if (m.attr[b] & MEM_CODE) invalidate_code(m, b);
  }
  m.mem[a] = static_cast<uint8_t>(v);
  if (!byte) m.mem[a + 1u] = static_cast<uint8_t>(v >> 8);
}

[[gnu::always_inline]] inline uint16_t read_word(Machine& m, uint16_t a) {
  if (a & 1) [[unlikely]]
    fault_at("odd word address", a);
  uint8_t x = m.attr[a], y = m.attr[a + 1u];
  // Both bytes must be readable, hence the AND, and neither may need special treatment, hence the
  // OR. The odd-address test above keeps a + 1 within the table: the highest a is FFFE.
  if ((x & y & MEM_READ) && !((x | y) & MEM_SLOW)) [[likely]]
    return static_cast<uint16_t>(m.mem[a] | m.mem[a + 1u] << 8);
  return read_slow(m, a, false);
}

[[gnu::always_inline]] inline uint16_t read_byte(Machine& m, uint16_t a) {
  if ((m.attr[a] & (MEM_READ | MEM_SLOW)) == MEM_READ) [[likely]]
    return m.mem[a];
  return read_slow(m, a, true);
}

template <bool Trace>
[[gnu::always_inline]] inline void write_mem(Machine& m, uint16_t a, uint16_t v, bool byte) {
  if (byte) {
    v &= 0xFF;
    if ((m.attr[a] & (MEM_WRITE | MEM_SLOW | MEM_CODE)) == MEM_WRITE) [[likely]]
      m.mem[a] = static_cast<uint8_t>(v);
    else
      write_slow(m, a, v, true);
  } else {
    if (a & 1) [[unlikely]]
      fault_at("odd word address", a);
    uint8_t x = m.attr[a], y = m.attr[a + 1u];
    if ((x & y & MEM_WRITE) && !((x | y) & (MEM_SLOW | MEM_CODE))) [[likely]] {
      m.mem[a] = static_cast<uint8_t>(v);
      m.mem[a + 1u] = static_cast<uint8_t>(v >> 8);
    } else {
      write_slow(m, a, v, false);
    }
  }
  // Recorded after the store, so a write that faults does not appear in the trace.
  if constexpr (Trace) m.trace_writes.push_back({a, v, byte});
}

[[gnu::always_inline]] inline uint16_t read_mem(Machine& m, uint16_t a, bool byte) { return byte ? read_byte(m, a) : read_word(m, a); }

// Operands.

[[gnu::always_inline]] inline uint16_t operand_address(Machine& m, const ExecOperand& o) {
  switch (o.mode) {
    case EM_INDEXED: return static_cast<uint16_t>(m.r[o.reg] + o.value);
    case EM_INDIRECT: return m.r[o.reg];
    case EM_AUTOINC: {
      uint16_t a = m.r[o.reg];
      // Notes the old value together with the instruction count. end_with_fault compares that
      // count to learn whether the move belongs to the instruction that faulted.
      m.undo_reg = o.reg;
      m.undo_value = a;
      m.undo_count = m.instructions;
      m.r[o.reg] = static_cast<uint16_t>(a + o.step);
      return a;
    }
    default: return o.value;  // EM_ADDRESS
  }
}

// Has side effects for memory operands: it may move a register or consume input from a host
// register, so it is to be called once per instruction.
[[gnu::always_inline]] inline uint16_t source_value(Machine& m, const ExecOperand& o, bool byte) {
  if (o.mode == EM_REGISTER) return byte ? m.r[o.reg] & 0xFF : m.r[o.reg];
  if (o.mode == EM_CONSTANT) return o.value;
  return read_mem(m, operand_address(m, o), byte);
}

/// A result into a register: a byte clears bits 15-8, R3 takes nothing,
/// SR takes the result in place of the flags the instruction made (and a
/// SLEEP bit written there makes the run loop look at the boundary).
[[gnu::always_inline]] inline void write_register(Machine& m, uint8_t reg, uint16_t v, bool byte, uint16_t sr) {
  if (byte) v &= 0xFF;
  // The flags go in first, so that a result aimed at SR lands on top of them.
  m.r[2] = sr;
  if (reg != 3) m.r[reg] = v;
  if (reg == 2 && (v & SR_SLEEP)) [[unlikely]]
    m.next_event = 0;
}

template <bool Trace>
inline void push_word(Machine& m, uint16_t v, bool byte) {
  uint16_t sp = static_cast<uint16_t>(m.r[1] - 2);
  // Both bytes must be RAM, or the push faults before anything changes. SP moves only after the
  // write. With SP at 0A00 the word goes to 09FE, and SP becomes 09FE.
  if (!(m.attr[sp] & m.attr[static_cast<uint16_t>(sp + 1)] & MEM_RAM)) fault_at("stack overflow at", sp);
  write_mem<Trace>(m, sp, v, byte);
  m.r[1] = sp;
}

// The arithmetic and its flags.

[[gnu::always_inline]] inline uint16_t nz_flags(uint32_t r, uint32_t msb) { return static_cast<uint16_t>((r == 0 ? SR_Z : 0) | (r & msb ? SR_N : 0)); }

// Overflow means that the operands have the same sign and the result another. For bytes, 7F + 01 =
// 80 sets N and V but not C, as 80 does not exceed the mask.
[[gnu::always_inline]] inline uint16_t add_flags(uint32_t d, uint32_t s, uint32_t sum, uint32_t mask, uint32_t msb) {
  uint32_t r = sum & mask;
  uint16_t f = nz_flags(r, msb);
  if (sum > mask) f |= SR_C;
  if (~(d ^ s) & (d ^ r) & msb) f |= SR_V;
  return f;
}

// Adds one decimal digit per nibble from the lowest up. 0095 + 0007: 5 + 7 = 12 leaves 2 and
// carries, 9 + 0 + 1 = 10 leaves 0 and carries, giving 0102. As a byte the same sum is 02 with C
// set. V always comes out clear.
uint16_t decimal_add(uint16_t s, uint16_t d, bool byte, uint16_t& flags, uint16_t carry_in) {
  uint32_t carry = carry_in, r = 0;
  for (int k = 0; k < (byte ? 2 : 4); ++k) {
    uint32_t t = ((s >> (4 * k)) & 0xF) + ((d >> (4 * k)) & 0xF) + carry;
    carry = t > 9;
    r |= (carry ? (t - 10) & 0xF : t) << (4 * k);
  }
  flags = static_cast<uint16_t>(nz_flags(r, byte ? 0x80 : 0x8000) | (carry ? SR_C : 0));
  return static_cast<uint16_t>(r);
}

/// dst op src for the two-operand operations; `sr` gets the new flags.
template <ExecOp op>
[[gnu::always_inline]] inline uint16_t alu(uint16_t s, uint16_t d, bool byte, uint16_t& sr) {
  uint32_t mask = byte ? 0xFF : 0xFFFF, msb = byte ? 0x80 : 0x8000;
  uint32_t r = 0;
  uint16_t f = 0;
  switch (op) {
    // MOV, BIC and BIS return before the flags are stored, so `sr` keeps its value.
    case EX_MOV: return s;
    case EX_BIC: return d & ~s;
    case EX_BIS: return d | s;
    case EX_ADD: r = d + s; f = add_flags(d, s, r, mask, msb); break;
    case EX_ADDC: r = d + s + (sr & SR_C); f = add_flags(d, s, r, mask, msb); break;
    // Subtraction adds the complement plus one, so C means no borrow: 5 - 3 is 5 + FFFC + 1 =
    // 10002, giving 2 with C set. The complement is masked to the operand size, or the carry test
    // would see its high bits.
    case EX_SUB:
    case EX_CMP: r = d + (~s & mask) + 1; f = add_flags(d, ~s & mask, r, mask, msb); break;
    case EX_SUBC: r = d + (~s & mask) + (sr & SR_C); f = add_flags(d, ~s & mask, r, mask, msb); break;
    case EX_AND:
    case EX_BIT: r = d & s; f = nz_flags(r, msb); if (r) f |= SR_C; break;
    case EX_XOR:
      r = d ^ s;
      f = nz_flags(r, msb);
      if (r) f |= SR_C;
      if (d & s & msb) f |= SR_V;
      break;
    case EX_DADD: r = decimal_add(s, d, byte, f, sr & SR_C); break;
    default: return 0;
  }
  sr = static_cast<uint16_t>((sr & ~SR_FLAGS) | f);
  return static_cast<uint16_t>(r & mask);
}

/// RRC, RRA, SWPB, SXT of `d`; `sr` gets the new flags.
inline uint16_t shift(ExecOp op, uint16_t d, bool byte, uint16_t& sr) {
  uint32_t msb = byte ? 0x80 : 0x8000;
  uint32_t r;
  uint16_t f;
  switch (op) {
    // The bit shifted out becomes C directly, which relies on SR_C being bit 0. RRC of 0003 with C
    // set gives 8001 with C set again.
    case EX_RRC: r = (d >> 1) | (sr & SR_C ? msb : 0); f = static_cast<uint16_t>(nz_flags(r, msb) | (d & 1)); break;
    case EX_RRA: r = (d >> 1) | (d & msb); f = static_cast<uint16_t>(nz_flags(r, msb) | (d & 1)); break;
    // Returns before the flags are stored; SWPB leaves them alone.
    case EX_SWPB: return static_cast<uint16_t>(d >> 8 | d << 8);
    default:  // EX_SXT
      r = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(d & 0xFF)));
      f = nz_flags(r, 0x8000);
      if (r) f |= SR_C;
      break;
  }
  sr = static_cast<uint16_t>((sr & ~SR_FLAGS) | f);
  return static_cast<uint16_t>(r);
}

template <ExecOp op>
constexpr bool stores = op != EX_CMP && op != EX_BIT;

template <bool Trace, ExecOp op, bool byte>
[[gnu::always_inline]] inline void to_register(Machine& m, const ExecInstr& e) {
  uint16_t s = source_value(m, e.src, byte);
  uint16_t sr = m.r[2];
  uint8_t reg = e.dst.reg;
  // Read after the source, so in ADD @R5+,R5 the destination is R5 already incremented.
  uint16_t d = byte ? m.r[reg] & 0xFF : m.r[reg];
  uint16_t r = alu<op>(s, d, byte, sr);
  if constexpr (!stores<op>) m.r[2] = sr;
  else if (reg == 2) write_register(m, 2, r, byte, byte ? r & 0xFF : r);
  else write_register(m, reg, r, byte, sr);
}

template <bool Trace, ExecOp op, bool byte>
[[gnu::always_inline]] inline void to_memory(Machine& m, const ExecInstr& e) {
  uint16_t s = source_value(m, e.src, byte);
  uint16_t sr = m.r[2];
  // The destination address also follows the source's autoincrement: MOV @R5+,0(R5) stores through
  // the new R5.
  uint16_t a = operand_address(m, e.dst);
  // MOV skips the read because it would have effects of its own: writing to a host register must
  // not first consume input or latch the cycle count.
  uint16_t d = op == EX_MOV ? 0 : read_mem(m, a, byte);
  uint16_t r = alu<op>(s, d, byte, sr);
  if constexpr (stores<op>) write_mem<Trace>(m, a, r, byte);
  // Flags are stored after the write, so an instruction whose write faults leaves SR unchanged.
  m.r[2] = sr;
}

template <bool Trace>
inline void one_operand(Machine& m, const ExecInstr& e) {
  const ExecOperand& o = e.src;
  if (e.op == EX_PUSH) {
    push_word<Trace>(m, source_value(m, o, e.byte), e.byte);
    return;
  }
  if (e.op == EX_CALL) {
    // The target is fetched before the push, since the operand may use SP or the stack word about
    // to be written. m.r[0] is set last; `step` picks it up through writes_pc.
    uint16_t target = source_value(m, o, false);
    push_word<Trace>(m, e.next_pc, false);
    m.r[0] = target;
    return;
  }
  uint16_t sr = m.r[2];
  if (o.mode == EM_REGISTER) {
    uint16_t d = e.byte ? m.r[o.reg] & 0xFF : m.r[o.reg];
    uint16_t r = shift(e.op, d, e.byte, sr);
    write_register(m, o.reg, r, e.byte, o.reg == 2 ? (e.byte ? r & 0xFF : r) : sr);
    return;
  }
  uint16_t a = operand_address(m, o);
  uint16_t r = shift(e.op, read_mem(m, a, e.byte), e.byte, sr);
  write_mem<Trace>(m, a, r, e.byte);
  m.r[2] = sr;
}

[[gnu::always_inline]] inline bool condition(uint8_t cond, uint16_t sr) {
  switch (cond) {
    case 0: return !(sr & SR_Z);
    case 1: return sr & SR_Z;
    case 2: return !(sr & SR_C);
    case 3: return sr & SR_C;
    case 4: return sr & SR_N;
    // N and V are different bits of SR, so each is reduced to a truth value before they are
    // compared.
    case 5: return !(sr & SR_N) == !(sr & SR_V);
    case 6: return !(sr & SR_N) != !(sr & SR_V);
    default: return true;
  }
}

constexpr uint8_t COND_ALWAYS = 7;

void return_from_interrupt(Machine& m) {
  uint16_t sp = m.r[1];
  // SR is on top with PC above it, the reverse of the order in which take_interrupt pushes them.
  // Both words are read before any register changes, so a fault leaves the registers intact.
  uint16_t sr = read_word(m, sp);
  uint16_t pc = read_word(m, static_cast<uint16_t>(sp + 2));
  m.r[2] = sr;
  m.r[0] = pc;
  m.r[1] = static_cast<uint16_t>(sp + 4);
  // The restored SR may put the CPU back to sleep, which only boundary handles.
  if (sr & SR_SLEEP) m.next_event = 0;
}

// Covers the states that cannot run. `default` serves ENTRY_UNMAPPED; `step` deals with empty and
// test-return entries before calling this.
[[noreturn]] void entry_fault(const ExecInstr& e, uint16_t pc) {
  switch (e.state) {
    case ENTRY_INVALID: throw SimFault{strprintf("invalid instruction word %04X", e.word0)};
    case ENTRY_TRUNCATED: fault_at("extension word outside memory after", pc);
    case ENTRY_CONST_WRITE: throw SimFault{strprintf("instruction word %04X writes back to a constant", e.word0)};
    default: fault_at("fetch from unmapped PC", pc);
  }
}

/// The run loop's own copies of what every instruction changes, kept in
/// registers rather than reloaded from the machine (whose memory bytes may
/// alias anything): the next PC and the counts. Each instruction stores the
/// counts into the machine before it runs, for the host registers and faults.
struct LoopState {
  uint16_t pc;
  uint64_t cycles, instructions;
};

/// Executes the instruction at s.pc; false when it did not run (the halt
/// of `JMP $`, a test routine's return), with m.r[0] then set.
template <bool Trace>
[[gnu::always_inline]] inline bool step(Machine& m, LoopState& s) {
  // `cur_pc` and the counts are stored before anything can fault, because end_with_fault reports
  // and compares them. The slot is decoded only when empty; afterwards the one state test covers
  // every unusual case.
  uint16_t pc = s.pc;
  m.cur_pc = pc;
  m.cycles = s.cycles;
  m.instructions = s.instructions;
  if (pc & 1) [[unlikely]]
    fault_at("fetch from odd PC", pc);
  const ExecInstr* e = &m.cache[pc >> 1];
  if (e->state != ENTRY_READY) [[unlikely]] {
    if (e->state == ENTRY_EMPTY) e = &decode_entry(m, pc);
    if (e->state == ENTRY_TEST_RETURN) {
      m.r[0] = pc;
      m.state = RUN_RETURNED;
      return false;
    }
    if (e->state != ENTRY_READY) entry_fault(*e, pc);
  }
  uint16_t next = e->next_pc;
  m.r[0] = next;  // what PC reads as during the instruction
  switch (e->handler) {
#define TAV_TWO_OPERAND(op)                                                    \
  case H_TO_REGISTER + 2 * op: to_register<Trace, op, false>(m, *e); break;    \
  case H_TO_REGISTER + 2 * op + 1: to_register<Trace, op, true>(m, *e); break; \
  case H_TO_MEMORY + 2 * op: to_memory<Trace, op, false>(m, *e); break;        \
  case H_TO_MEMORY + 2 * op + 1: to_memory<Trace, op, true>(m, *e); break;
    TAV_TWO_OPERAND(EX_MOV)
    TAV_TWO_OPERAND(EX_ADD)
    TAV_TWO_OPERAND(EX_ADDC)
    TAV_TWO_OPERAND(EX_SUBC)
    TAV_TWO_OPERAND(EX_SUB)
    TAV_TWO_OPERAND(EX_CMP)
    TAV_TWO_OPERAND(EX_DADD)
    TAV_TWO_OPERAND(EX_BIT)
    TAV_TWO_OPERAND(EX_BIC)
    TAV_TWO_OPERAND(EX_BIS)
    TAV_TWO_OPERAND(EX_XOR)
    TAV_TWO_OPERAND(EX_AND)
#undef TAV_TWO_OPERAND
    case H_ONE_OPERAND: one_operand<Trace>(m, *e); break;
    case H_JUMP + COND_ALWAYS:
      // A jump to itself can end only by an interrupt, so with no requests left the run halts, and
      // this jump is not counted. While requests remain it runs as an ordinary jump, so its cycles
      // bring the count up to the next one.
      if (e->target == pc && m.next_irq == m.irqs.size()) {
        m.r[0] = pc;
        m.state = RUN_HALT;
        return false;
      }
      next = e->target;
      break;
#define TAV_JUMP(cond) \
  case H_JUMP + cond: if (condition(cond, m.r[2])) next = e->target; break;
    TAV_JUMP(0)
    TAV_JUMP(1)
    TAV_JUMP(2)
    TAV_JUMP(3)
    TAV_JUMP(4)
    TAV_JUMP(5)
    TAV_JUMP(6)
#undef TAV_JUMP
    default: return_from_interrupt(m); break;
  }
  // PC was set to the following instruction before execution, so m.r[0] differs from it only if
  // the instruction wrote PC. Taking it just for flagged entries spares the others a reload.
  if (e->writes_pc) [[unlikely]]
    next = m.r[0];
  s.pc = next;
  s.cycles += e->cycles;
  ++s.instructions;
  return true;
}

constexpr uint32_t INTERRUPT_CYCLES = 6;

// Expects m.r[0] to be the next instruction, which becomes the return address. With SP at 0A00, PC
// goes to 09FE and SR to 09FC. SR is pushed before its bits are cleared, so RETI restores it
// whole.
template <bool Trace>
void take_interrupt(Machine& m, uint16_t vector) {
  uint16_t sp = m.r[1];
  m.cur_pc = m.r[0];
  // Both stack words are checked before the first push, so a stack with room for one word only
  // faults without being written.
  for (int k = 1; k <= 2; ++k) {
    uint16_t at = static_cast<uint16_t>(sp - 2 * k);
    if (!(m.attr[at] & m.attr[static_cast<uint16_t>(at + 1)] & MEM_RAM)) fault_at("stack overflow at", at);
  }
  uint16_t target = read_word(m, vector);
  push_word<Trace>(m, m.r[0], false);
  push_word<Trace>(m, m.r[2], false);
  m.r[2] &= SR_KEPT_ON_INTERRUPT;
  m.r[0] = target;
  m.cycles += INTERRUPT_CYCLES;
  ++m.next_irq;
  update_next_event(m);
}

/// What happens between instructions once the count has reached the next
/// event or the CPU sleeps. True when an interrupt was taken.
template <bool Trace>
bool boundary(Machine& m) {
  // An exit request comes first, ahead of the cycle limit, so a program that exits just as the
  // limit is reached still reports its own value.
  if (m.exit_pending) {
    m.state = RUN_EXIT;
    return false;
  }
  for (;;) {
    // Tested on every pass, since sleeping can move the count past the limit.
    if (m.cycles >= m.max_cycles) {
      m.state = RUN_LIMIT;
      return false;
    }
    bool pending = m.next_irq < m.irqs.size();
    if (pending && m.irqs[m.next_irq].cycle <= m.cycles && (m.r[2] & SR_IE)) {
      take_interrupt<Trace>(m, m.irqs[m.next_irq].vector);
      return true;
    }
    // Awake with no interrupt to take: the next event is worked out again and the run goes on. The
    // state is untouched, which is how the loop tells this false from a stop.
    if (!(m.r[2] & SR_SLEEP)) {
      update_next_event(m);
      return false;
    }
    if (!pending) {
      m.state = RUN_HALT;
      return false;
    }
    // Asleep: the count jumps to the next request, which wakes the CPU
    // only when interrupts are enabled.
    m.cycles = std::max(m.cycles, m.irqs[m.next_irq].cycle);
    // With interrupts enabled the next pass takes the request: asleep at 100 with a request for
    // 500, the count becomes 500, then 506 after entry. With them disabled the request is used up
    // without waking the CPU, and once none are left the run halts.
    if (!(m.r[2] & SR_IE) && m.cycles < m.max_cycles) {
      ++m.next_irq;
      update_next_event(m);
    }
  }
}

template <bool Trace>
void loop(Machine& m, TraceSink sink, void* context) {
  std::array<uint16_t, 17> before{};
  LoopState s{m.r[0], m.cycles, m.instructions};
  for (;;) {
    // One comparison stands for exit, limit, interrupts and sleep, since code that needs attention
    // sets next_event to 0. The loop's copies are stored first and reloaded after, because
    // boundary works on the machine and may change PC and the counts.
    if (s.cycles >= m.next_event) [[unlikely]] {
      m.r[0] = s.pc;
      m.cycles = s.cycles;
      m.instructions = s.instructions;
      if constexpr (Trace) {
        before = m.r;
        m.trace_writes.clear();
      }
      bool interrupted = boundary<Trace>(m);
      s = {m.r[0], m.cycles, m.instructions};
      if (interrupted) {
        // A null entry tells the sink that this was an interrupt and not an instruction.
        if constexpr (Trace) sink(context, m, before[0], nullptr, before);
        continue;
      }
      if (m.state != RUN_GOING) return;
    }
    if constexpr (Trace) {
      // `step` keeps PC in the loop state, so it is copied back for the snapshot to show it.
      m.r[0] = s.pc;
      before = m.r;
      m.trace_writes.clear();
    }
    uint16_t pc = s.pc;
    if (!step<Trace>(m, s)) {
      m.cycles = s.cycles;
      m.instructions = s.instructions;
      return;
    }
    if constexpr (Trace) {
      m.r[0] = s.pc;
      m.cycles = s.cycles;
      m.instructions = s.instructions;
      sink(context, m, pc, &m.cache[pc >> 1], before);
    }
  }
}

void end_with_fault(Machine& m, const SimFault& f) {
  // Equal counts mean the autoincrement happened in the faulting instruction. One from an earlier
  // instruction has a lower count and stays as it is.
  if (m.undo_count == m.instructions && m.undo_reg < 16) m.r[m.undo_reg] = m.undo_value;
  m.r[0] = m.cur_pc;
  m.state = RUN_FAULT;
  m.fault = strprintf("fault at %04X: %s", m.cur_pc, f.what.c_str());
}

}  // namespace

void run_machine(Machine& m, TraceSink sink, void* context) {
  try {
    if (sink) loop<true>(m, sink, context);
    else loop<false>(m, nullptr, nullptr);
  } catch (const SimFault& f) {
    end_with_fault(m, f);
  }
  // Runs after a fault as well, so output still buffered below the 4096-byte mark is written
  // however the run ended.
  flush_output(m);
}

// Runs one instruction from m.r[0] without consulting boundary, so interrupts, sleep and the cycle
// limit play no part. The traced form is used, which leaves the instruction's writes in
// trace_writes for the caller.
void step_machine(Machine& m) {
  try {
    m.trace_writes.clear();
    LoopState s{m.r[0], m.cycles, m.instructions};
    if (step<true>(m, s)) {
      m.r[0] = s.pc;
      m.cycles = s.cycles;
      m.instructions = s.instructions;
    }
  } catch (const SimFault& f) {
    end_with_fault(m, f);
  }
}
