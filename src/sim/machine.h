// The simulated machine as one object: registers, 64 KiB of memory with a
// byte-attribute table that says in one lookup what each byte is (RAM, ROM,
// I/O page, host register, covered by a cached instruction), the decode
// cache, the cycle and instruction counts, interrupt requests and how the
// run ended. Execution lives in execute.h, loading in image.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "isa/decoder.h"

class Host;
struct Image;

enum MemAttr : uint8_t {
  MEM_READ = 0x01,    ///< the byte can be read (RAM, ROM, I/O page)
  MEM_WRITE = 0x02,   ///< the byte can be written (RAM, I/O page)
  MEM_RAM = 0x04,     ///< a RAM byte: the stack may lie here
  MEM_HOST = 0x08,    ///< a host register: accesses have effects
  MEM_STRICT = 0x10,  ///< an I/O byte under --strict-io: any access faults
  MEM_CODE = 0x20,    ///< a cached instruction covers the byte: a write drops it
  MEM_LOADED = 0x40,  ///< the image gave the byte
};
/// Attributes that send an access the slow way.
constexpr uint8_t MEM_SLOW = MEM_HOST | MEM_STRICT;

enum SrBit : uint16_t {
  SR_C = 0x0001,
  SR_Z = 0x0002,
  SR_N = 0x0004,
  SR_IE = 0x0008,
  SR_SLEEP = 0x0010,
  SR_V = 0x0100,
};
constexpr uint16_t SR_FLAGS = SR_C | SR_Z | SR_N | SR_V;
/// The one SR bit an interrupt entry keeps.
constexpr uint16_t SR_KEPT_ON_INTERRUPT = 0x0040;

// The host registers in the I/O page.
constexpr uint16_t HOST_PUTC = 0x01F0;
constexpr uint16_t HOST_GETC = 0x01F2;
constexpr uint16_t HOST_EXIT = 0x01F4;
constexpr uint16_t HOST_CYCLES = 0x01F6;
constexpr uint16_t HOST_CYCLES_HIGH = 0x01F8;
constexpr uint16_t HOST_FIRST = 0x01F0, HOST_LAST = 0x01F9;
constexpr uint16_t IO_PAGE_END = 0x0200;  ///< one past the I/O page
/// Where a test routine returns to: its return address on the stack.
constexpr uint16_t TEST_RETURN_ADDRESS = 0x01FE;

/// What the executor does for an instruction.
enum ExecOp : uint8_t {
  EX_MOV, EX_ADD, EX_ADDC, EX_SUBC, EX_SUB, EX_CMP, EX_DADD, EX_BIT, EX_BIC, EX_BIS, EX_XOR, EX_AND,
  EX_RRC, EX_SWPB, EX_RRA, EX_SXT, EX_PUSH, EX_CALL,
  EX_JUMP, EX_RETI,
};

/// The executor's case for an instruction: the operation with where its
/// result goes folded in, so that one switch reaches code specialised for it.
enum Handler : uint8_t {
  H_TO_REGISTER = 0,  ///< + 2 x a two-operand ExecOp + 1 for a byte operation: the result to a register
  H_TO_MEMORY = 24,   ///< the same with the result to memory
  H_ONE_OPERAND = 48,
  H_JUMP = 49,        ///< + the condition field
  H_RETI = 57,
};

/// An operand as the executor reads it. The decode step folds what the
/// address of the instruction settles: PC as a source and the immediate
/// become constants, symbolic, absolute, @PC and x(R3) become fixed
/// addresses.
enum ExecMode : uint8_t {
  EM_REGISTER,  ///< value: the register
  EM_CONSTANT,  ///< value: `value`
  EM_INDEXED,   ///< address: register + `value`
  EM_ADDRESS,   ///< address: `value`
  EM_INDIRECT,  ///< address: the register
  EM_AUTOINC,   ///< address: the register, which then grows by `step`
};

/// Why a cache entry cannot execute.
enum EntryState : uint8_t {
  ENTRY_EMPTY,        ///< not decoded yet
  ENTRY_READY,
  ENTRY_INVALID,      ///< the decoder finds no row
  ENTRY_UNMAPPED,     ///< the instruction word lies outside memory
  ENTRY_TRUNCATED,    ///< an extension word lies outside memory
  ENTRY_CONST_WRITE,  ///< RRC, RRA, SWPB or SXT of a constant
  ENTRY_TEST_RETURN,  ///< a test routine has returned
};

struct ExecOperand {
  ExecMode mode = EM_REGISTER;
  uint8_t reg = 0;
  uint8_t step = 2;    ///< autoincrement: 1 for a byte operation but on PC and SP
  uint16_t value = 0;  ///< constant, index or address
};

/// One decoded instruction, at the address of its cache slot.
struct ExecInstr {
  EntryState state = ENTRY_EMPTY;
  uint8_t handler = H_RETI;
  ExecOp op = EX_MOV;
  bool byte = false;
  uint8_t cond = 0;       ///< jumps: the condition field
  uint8_t words = 1;      ///< the words the executor's operands take, instruction word included
  uint8_t cycles = 0;
  bool writes_pc = false;  ///< the next PC is what the instruction leaves in R0 (not a jump's)
  uint16_t next_pc = 0;   ///< the address after the instruction's words
  uint16_t target = 0;    ///< jumps: where a taken jump goes
  uint16_t word0 = 0;     ///< the instruction word
  ExecOperand src, dst;   ///< one-operand instructions use `src`
};

struct IrqRequest {
  uint16_t vector = 0;
  uint64_t cycle = 0;
};

struct AddressRange {
  uint16_t lo = 0, hi = 0;  ///< both inclusive
};

/// How a run ended; RUN_GOING while it goes on.
enum RunState : uint8_t { RUN_GOING, RUN_EXIT, RUN_HALT, RUN_LIMIT, RUN_FAULT, RUN_RETURNED };

struct MachineConfig {
  std::vector<AddressRange> ram{{0x0200, 0x09FF}};
  bool strict_io = false;
  uint64_t max_cycles = 100000000;
  std::vector<IrqRequest> irqs;  ///< sorted by cycle
  bool test_mode = false;        ///< a fetch from TEST_RETURN_ADDRESS ends the run
};

/// One write of an instruction, kept while tracing.
struct TraceWrite {
  uint16_t address;
  uint16_t value;
  bool byte;
};

struct Machine {
  std::array<uint16_t, 17> r{};  ///< R0..R15; r[16] takes what an undo leaves nowhere
  std::array<uint8_t, 65536> mem{};
  std::array<uint8_t, 65536> attr{};
  std::array<ExecInstr, 32768> cache{};  ///< by word address

  uint64_t cycles = 0;
  uint64_t instructions = 0;
  uint64_t max_cycles = 0;
  /// The smaller of max_cycles and the next request's cycle, or 0 when a
  /// pending exit or SLEEP must be looked at: the run loop compares only with this.
  uint64_t next_event = 0;
  std::vector<IrqRequest> irqs;
  size_t next_irq = 0;
  bool test_mode = false;

  RunState state = RUN_GOING;
  uint16_t exit_value = 0;
  bool exit_pending = false;
  std::string fault;      ///< "fault at XXXX: what"
  uint16_t cur_pc = 0;    ///< the instruction being executed
  /// A register an instruction incremented, put back when that instruction
  /// (the one with `undo_count` instructions before it) faults.
  uint8_t undo_reg = 16;
  uint16_t undo_value = 0;
  uint64_t undo_count = 0;
  uint16_t cycles_latch = 0;

  Host* host = nullptr;
  std::string output;     ///< PUTC bytes not yet written to the host
  std::string input;      ///< standard input, read at the first GETC
  size_t input_pos = 0;
  bool input_read = false;

  std::vector<TraceWrite> trace_writes;  ///< the writes of the instruction being traced
};

/// Puts `m` in its starting state with `image` loaded under `config`:
/// registers 0, memory map built, image bytes copied, cache empty.
void reset_machine(Machine& m, const Image& image, const MachineConfig& config, Host* host);

/// Recomputes next_event after a change of the requests or the limit.
void update_next_event(Machine& m);

/// Writes the PUTC bytes kept so far to the host.
void flush_output(Machine& m);

/// Whether the image loaded both bytes of the word at `address` (the reset vector).
bool word_loaded(const Machine& m, uint16_t address);
