// The run driver: options to a machine configuration, the image loaded,
// the start address chosen, one run or the test routines one by one, and
// the reports after it.
#include "sim/run.h"

#include <algorithm>
#include <memory>

#include "base/banner.h"
#include "base/format.h"
#include "base/host.h"
#include "sim/command_line.h"
#include "sim/execute.h"
#include "sim/image.h"
#include "sim/trace.h"

namespace {

// The last word of the address space, bytes FFFE and FFFF, so RESET_VECTOR + 1 is still a valid
// index into mem and attr.
constexpr uint16_t RESET_VECTOR = 0xFFFE;
constexpr const char* TEST_PREFIX = "test_";
// A threshold, not a cap: trace_sink tests it after adding a line, so the buffer can pass it by
// part of that line.
constexpr size_t TRACE_BUFFER = 1 << 16;

struct TraceOut {
  Host& host;
  std::unique_ptr<HostFile> file;  ///< null: standard error
  std::string buffer;

  void flush() {
    if (file) file->write(buffer);
    else host.error_write(buffer);
    buffer.clear();
  }
};

// The context is the TraceOut that run_traced hands to run_machine; the cast holds only for that
// pairing.
void trace_sink(void* context, const Machine& m, uint16_t pc, const ExecInstr* entry,
                const std::array<uint16_t, 17>& before) {
  TraceOut& out = *static_cast<TraceOut*>(context);
  out.buffer += trace_line(m, pc, entry == nullptr, before);
  if (out.buffer.size() >= TRACE_BUFFER) out.flush();
}

/// Runs the machine, traced into `trace` when there is one.
void run_traced(Machine& m, TraceOut* trace) {
  if (!trace) return run_machine(m);
  run_machine(m, trace_sink, trace);
  // Emptied after each run, so that a test's trace, its name line included, is written before the
  // next test starts.
  trace->flush();
}

int usage_error(Host& host, const std::string& text) {
  host.error_write("tavsim: " + text + "\n");
  return SIM_USAGE;
}

MachineConfig machine_config(const SimOptions& o) {
  MachineConfig c;
  // Ranges from the options replace the default 0200-09FF, they do not add to it. With none given
  // the default stays, so ram is never empty here and run_test may take its front().
  if (!o.ram.empty()) c.ram = o.ram;
  c.strict_io = o.strict_io;
  c.max_cycles = o.max_cycles;
  // Copied in the order given: update_next_event looks only at the request at next_irq, so the
  // list must already be sorted by cycle.
  c.irqs = o.irqs;
  c.test_mode = o.test;
  return c;
}

// The start address: --entry, else the reset vector, else the entry the
// file names (an executable's header, an S9 record).
bool start_address(const SimOptions& o, const Image& image, const Machine& m, uint16_t& pc, std::string& error) {
  if (o.entry) {
    // A number is tried first, so text that parse_number accepts is never looked up as a symbol.
    if (auto n = parse_number(*o.entry, 0xFFFF)) {
      pc = static_cast<uint16_t>(*n);
      return true;
    }
    const ImageSymbol* s = find_image_symbol(image, *o.entry);
    if (!s) {
      error = "no symbol " + *o.entry + " for --entry";
      return false;
    }
    pc = s->value;
    return true;
  }
  // Reads the attributes that reset_machine sets, so the machine must be reset first. Both bytes
  // must come from the image; a vector loaded as 0000 still counts and starts at 0.
  if (word_loaded(m, RESET_VECTOR)) {
    // Low byte first: 00 at FFFE and F0 at FFFF give F000.
    pc = static_cast<uint16_t>(m.mem[RESET_VECTOR] | m.mem[RESET_VECTOR + 1] << 8);
    return true;
  }
  if (image.entry) {
    pc = *image.entry;
    return true;
  }
  error = "no reset vector at FFFE (give --entry)";
  return false;
}

std::string regs_text(const Machine& m) {
  static const char* const names[16] = {"PC", "SP", "SR", "R3", "R4", "R5", "R6", "R7",
                                        "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"};
  std::string out = "regs:";
  // Stops before r[16], which is scratch space for an undo and not a register of the machine.
  for (int k = 0; k < 16; ++k) out += strprintf(" %s=%04X", names[k], m.r[k]);
  return out + "\n";
}

std::string dump_text(const Machine& m, const AddressRange& r) {
  std::string out;
  // The counters are 32 bits wide because a 16-bit one would wrap and never pass an end of FFFF.
  // Lines start at r.lo, not at a multiple of 16: 01FE-0210 gives 16 bytes from 01FE and three
  // from 020E.
  for (uint32_t line = r.lo; line <= r.hi; line += 16) {
    out += strprintf("mem %04X:", line);
    for (uint32_t a = line; a < line + 16 && a <= r.hi; ++a) {
      // Takes the stored byte straight from mem, so dumping a host register has none of the
      // effects of an access by the program.
      out += (m.attr[a] & MEM_READ) ? strprintf(" %02X", m.mem[a]) : std::string(" --");
    }
    out += '\n';
  }
  return out;
}

// What ended a run, for the report and a test's failure.
std::string end_text(const Machine& m) {
  switch (m.state) {
    case RUN_FAULT: return m.fault;
    case RUN_HALT: return strprintf("halted at %04X", m.r[0]);
    case RUN_LIMIT: return strprintf("cycle limit reached at %04X", m.r[0]);
    case RUN_EXIT: return strprintf("exit value %u", m.exit_value);
    default: return "";
  }
}

int run_status(const Machine& m) {
  switch (m.state) {
    // Values up to 99 pass through as the status and larger ones become 100, which keeps the codes
    // from 100 up for the simulator's own outcomes.
    case RUN_EXIT: return m.exit_value > 99 ? static_cast<int>(SIM_EXIT_LARGE) : m.exit_value;
    case RUN_HALT: return SIM_HALTED;
    case RUN_LIMIT: return SIM_LIMIT;
    default: return SIM_FAULT;
  }
}

void report(const SimOptions& o, const Machine& m, Host& host) {
  // An exit value of 0 to 99 is already told in full by the status. A larger one, such as 1234, is
  // printed because the status shows only 100.
  if (m.state != RUN_EXIT || m.exit_value > 99) host.error_write("tavsim: " + end_text(m) + "\n");
  if (o.regs) host.error_write(regs_text(m));
  for (const AddressRange& r : o.dumps) host.error_write(dump_text(m, r));
  if (o.stats) host.error_write(strprintf("stats: %llu instructions, %llu cycles\n",
                                          static_cast<unsigned long long>(m.instructions),
                                          static_cast<unsigned long long>(m.cycles)));
}

int run_once(const SimOptions& o, const Image& image, Machine& m, Host& host, TraceOut* trace) {
  // Comes before start_address, which reads the loaded vector from memory, and before PC is set,
  // since the reset clears all registers.
  reset_machine(m, image, machine_config(o), &host);
  std::string error;
  uint16_t pc = 0;
  if (!start_address(o, image, m, pc, error)) return usage_error(host, o.file + ": " + error);
  m.r[0] = pc;
  run_traced(m, trace);
  host.console_flush();
  report(o, m, host);
  return run_status(m);
}

// One test routine on a fresh machine: the stack holds the return address
// TEST_RETURN_ADDRESS, where a fetch ends the run as a pass.
std::string run_test(const SimOptions& o, const MachineConfig& config, const Image& image, const ImageSymbol& t,
                     Machine& m, Host& host, TraceOut* trace) {
  reset_machine(m, image, config, &host);
  // The default is one past the first RAM range: 09FF gives 0A00, and SP starts at 09FE. A range
  // ending at FFFF wraps to 0 and then to FFFE, still its last word.
  uint16_t stack = o.stack ? *o.stack : static_cast<uint16_t>(config.ram.front().hi + 1);
  uint16_t sp = static_cast<uint16_t>(stack - 2);
  // Stored low byte first, straight into mem, as if a CALL had pushed it; the routine's RET then
  // pops 01FE into PC.
  m.mem[sp] = TEST_RETURN_ADDRESS & 0xFF;
  m.mem[static_cast<uint16_t>(sp + 1)] = TEST_RETURN_ADDRESS >> 8;
  m.r[1] = sp;
  m.r[0] = t.value;
  run_traced(m, trace);
  // An empty string means a pass to run_tests, so both passing ends are settled here before
  // end_text is asked for a reason.
  if (m.state == RUN_RETURNED || (m.state == RUN_EXIT && m.exit_value == 0)) return "";
  return end_text(m);
}

int run_tests(const SimOptions& o, const Image& image, Machine& m, Host& host, TraceOut* trace) {
  if (image.format != IMAGE_COFF) return usage_error(host, o.file + ": --test needs a COFF file");
  std::vector<const ImageSymbol*> tests;
  for (const ImageSymbol& s : image.symbols) {
    // The search may match only at position 0, so this tests for a prefix. Symbols outside code
    // sections are left out even when their names fit.
    if (s.code && s.name.rfind(TEST_PREFIX, 0) == 0) tests.push_back(&s);
  }
  // Stable, so that routines sharing an address keep their symbol table order.
  std::stable_sort(tests.begin(), tests.end(), [](const ImageSymbol* a, const ImageSymbol* b) { return a->value < b->value; });
  MachineConfig config = machine_config(o);
  int passed = 0, failed = 0;
  for (const ImageSymbol* t : tests) {
    if (trace) trace->buffer += "test " + t->name + "\n";
    std::string why = run_test(o, config, image, *t, m, host, trace);
    host.console_write(why.empty() ? "PASS " + t->name + "\n" : "FAIL " + t->name + ": " + why + "\n");
    ++(why.empty() ? passed : failed);
  }
  host.console_write(strprintf("tests: %d passed, %d failed\n", passed, failed));
  host.console_flush();
  // A file without test routines reports 0 passed, 0 failed and gives status 0.
  return failed ? 1 : 0;
}

}  // namespace

int run_sim(const std::vector<std::string>& args, Host& host) {
  SimOptions o;
  std::string error;
  if (!parse_sim_options(args, o, error)) return usage_error(host, error + " (tavsim --help lists the options)");
  if (o.help) {
    host.console_write(SIM_USAGE_TEXT);
    return 0;
  }
  if (o.version) {
    host.console_write(std::string("tavsim  ") + BANNER_VERSION + "\n");
    return 0;
  }
  std::optional<std::string> bytes = host.read_file(o.file);
  if (!bytes) return usage_error(host, "cannot read " + o.file);
  Image image;
  if (!load_image(o.file, *bytes, image, error)) return usage_error(host, error);
  std::unique_ptr<TraceOut> trace;
  if (o.trace) {
    trace = std::make_unique<TraceOut>(TraceOut{host, nullptr, {}});
    // A null file means standard error, so a failed create has to end the run here or the trace
    // would go there instead.
    if (!o.trace_file.empty() && !(trace->file = host.create_file(o.trace_file))) {
      return usage_error(host, "cannot create " + o.trace_file);
    }
  }
  // On the heap because the memory, attributes and decode cache come close to a megabyte. The
  // tests share this one object and reset it before each run.
  auto m = std::make_unique<Machine>();
  int status = o.test ? run_tests(o, image, *m, host, trace.get()) : run_once(o, image, *m, host, trace.get());
  // A trace file that fails to close turns the status into 104, whatever the run itself gave.
  if (trace && trace->file && !trace->file->close()) return usage_error(host, "cannot write " + o.trace_file);
  return status;
}
