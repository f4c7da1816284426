// Each option is a row: its name, whether it takes a value, and the
// function that stores it; the loop only finds the row and the value.
#include "sim/command_line.h"

#include <algorithm>

// The defaults quoted here are set elsewhere, the cycle limit in SimOptions::max_cycles, so a
// changed default needs both places edited.
const char* const SIM_USAGE_TEXT =
    "Usage: tavsim [options] FILE\n"
    "Runs a COFF executable or object with final addresses, Intel HEX, S-records or a ROM image.\n"
    "  --entry NAME|ADDR   start there instead of at the reset vector (the word at 0xFFFE)\n"
    "  --ram LO-HI         a RAM range (repeatable; default 0x0200-0x09FF)\n"
    "  --max-cycles N      stop once the count has reached N (default 100000000)\n"
    "  --irq VEC@CYCLE     request the interrupt whose vector is at VEC from CYCLE on (repeatable)\n"
    "  --strict-io         any I/O-page access other than the host registers is a fault\n"
    "  --trace[=FILE]      a line per instruction (standard error, or FILE)\n"
    "  --regs              the registers at the end\n"
    "  --dump LO-HI        memory at the end, 16 bytes a line (repeatable)\n"
    "  --stats             instructions and cycles at the end\n"
    "  --test              run every test_* routine of a COFF file's code\n"
    "  --stack ADDR        the stack of each test (default one past the first RAM range)\n"
    "  --help, --version\n"
    "Host registers: 0x01F0 PUTC, 0x01F2 GETC, 0x01F4 EXIT, 0x01F6 CYCLES (0x01F8 the high word).\n"
    "Exit status: 0-99 the EXIT value, 100 a larger one, 101 halted, 102 cycle limit, 103 fault,\n"
    "104 usage or load error; with --test 0 when every test passed, else 1.\n";

namespace {

using Setter = bool (*)(SimOptions& o, const std::string& value);

// The first dash splits the text, which works because parse_number accepts no sign. LO may equal
// HI but not exceed it, and `r` keeps its old value when either half is bad.
bool parse_range(const std::string& text, AddressRange& r) {
  size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  auto lo = parse_number(text.substr(0, dash), 0xFFFF), hi = parse_number(text.substr(dash + 1), 0xFFFF);
  if (!lo || !hi || *lo > *hi) return false;
  r = {static_cast<uint16_t>(*lo), static_cast<uint16_t>(*hi)};
  return true;
}

bool set_entry(SimOptions& o, const std::string& v) { o.entry = v; return !v.empty(); }
// The range is appended before it is parsed, so after a bad value the vector holds one more entry;
// options from a failed parse are not to be used.
bool set_ram(SimOptions& o, const std::string& v) { return parse_range(v, o.ram.emplace_back()); }
bool set_dump(SimOptions& o, const std::string& v) { return parse_range(v, o.dumps.emplace_back()); }
bool set_max_cycles(SimOptions& o, const std::string& v) {
  auto n = parse_number(v, UINT64_MAX);
  if (n) o.max_cycles = *n;
  return n.has_value();
}
bool set_irq(SimOptions& o, const std::string& v) {
  size_t at = v.find('@');
  if (at == std::string::npos) return false;
  auto vec = parse_number(v.substr(0, at), 0xFFFF);
  auto cycle = parse_number(v.substr(at + 1), UINT64_MAX);
  // A vector is an even address from 0xFFE0 to 0xFFFC. 0xFFFE is refused because the reset vector
  // is there.
  if (!vec || !cycle || *vec % 2 || *vec < 0xFFE0 || *vec > 0xFFFC) return false;
  o.irqs.push_back({static_cast<uint16_t>(*vec), *cycle});
  return true;
}
bool set_stack(SimOptions& o, const std::string& v) {
  auto n = parse_number(v, 0x10000);
  if (n) o.stack = static_cast<uint16_t>(*n);  // 0x10000: the top of memory, wrapping to 0
  return n.has_value();
}
bool set_trace_file(SimOptions& o, const std::string& v) {
  o.trace = true;
  o.trace_file = v;
  return !v.empty();
}

// `takes_value` decides which pointer is followed: a true row needs `set`, a false row needs
// `flag`, and neither is tested for null before use.
struct OptionRow {
  const char* name;
  bool takes_value;
  Setter set;
  bool SimOptions::*flag;  ///< for a plain switch
};

constexpr OptionRow option_rows[] = {
    {"--entry", true, set_entry, nullptr},       {"--ram", true, set_ram, nullptr},
    {"--max-cycles", true, set_max_cycles, nullptr}, {"--irq", true, set_irq, nullptr},
    {"--dump", true, set_dump, nullptr},         {"--stack", true, set_stack, nullptr},
    {"--strict-io", false, nullptr, &SimOptions::strict_io}, {"--trace", false, nullptr, &SimOptions::trace},
    {"--regs", false, nullptr, &SimOptions::regs}, {"--stats", false, nullptr, &SimOptions::stats},
    {"--test", false, nullptr, &SimOptions::test}, {"--help", false, nullptr, &SimOptions::help},
    {"--version", false, nullptr, &SimOptions::version},
};

}  // namespace

// Accepts digits only, with no sign, blank or suffix. "0x" alone is too short to count as
// hexadecimal, so it is read as decimal and fails at the x.
std::optional<uint64_t> parse_number(const std::string& text, uint64_t limit) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return std::nullopt;
  uint64_t v = 0, base = hex ? 16 : 10;
  for (char c : digits) {
    uint64_t d;
    if (c >= '0' && c <= '9') d = static_cast<uint64_t>(c - '0');
    else if (hex && c >= 'a' && c <= 'f') d = static_cast<uint64_t>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') d = static_cast<uint64_t>(c - 'A' + 10);
    else return std::nullopt;
    // Checked before multiplying, so v cannot overflow even when the limit is UINT64_MAX. For
    // 65536 with limit 65535, v is 6553 and d is 6: (65535 - 6) / 10 is 6552, so the number is
    // refused. The limit must not be below the largest digit, or `limit - d` wraps.
    if (v > (limit - d) / base) return std::nullopt;
    v = v * base + d;
  }
  return v;
}

// Options are stored as they are met, so a repeated --entry or --max-cycles keeps the last value
// while --ram, --dump and --irq add up. The first error stops the parse with the earlier options
// already stored.
bool parse_sim_options(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') {
      if (!o.file.empty()) {
        error = "more than one file: " + o.file + ", " + a;
        return false;
      }
      o.file = a;
      continue;
    }
    size_t eq = a.find('=');
    std::string name = a.substr(0, eq);
    // --trace is the one option whose value is optional, so its value is taken only after '='. In
    // `--trace FILE` the switch row applies and FILE is the program to run.
    if (name == "--trace" && eq != std::string::npos) {
      if (!set_trace_file(o, a.substr(eq + 1))) {
        error = "bad value for --trace: " + a;
        return false;
      }
      continue;
    }
    const OptionRow* row = std::find_if(std::begin(option_rows), std::end(option_rows),
                                        [&](const OptionRow& r) { return name == r.name; });
    // A plain switch given a value, such as --regs=1, is reported as unknown too.
    if (row == std::end(option_rows) || (!row->takes_value && eq != std::string::npos)) {
      error = "unknown option " + a;
      return false;
    }
    if (!row->takes_value) {
      o.*(row->flag) = true;
      continue;
    }
    std::string value;
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like: `--entry --regs` makes "--regs" the
      // entry. Advancing i keeps it from being parsed again.
      value = args[++i];
    } else {
      error = "option " + name + " needs a value";
      return false;
    }
    if (!row->set(o, value)) {
      error = "bad value for " + name + ": " + value;
      return false;
    }
  }
  // The executor walks the requests with a single index, so they must be in ascending cycle order.
  // The stable sort keeps requests for the same cycle in command-line order.
  std::stable_sort(o.irqs.begin(), o.irqs.end(), [](const IrqRequest& a, const IrqRequest& b) { return a.cycle < b.cycle; });
  if (!o.help && !o.version && o.file.empty()) {
    error = "no file to run";
    return false;
  }
  return true;
}
