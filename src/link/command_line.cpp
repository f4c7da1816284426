/*
 * Turns the argument list into LinkOptions in one pass from left to right. An argument that is not
 * an option becomes an input file; the others are looked up in a table that tells how they take a
 * value, and apply then stores that value. Inputs, libraries and group marks go into one list, so
 * their relative order survives. The group depth is carried from argument to argument, and a group
 * still open is noticed after the last one. A fault does not stop the pass, but only the first is
 * kept.
 */
#include "link/command_line.h"

#include <cstdlib>
#include <iterator>

namespace {

// What an option does, apart from how it is spelled: "-o" and "--output" share one id. The switch
// in apply has no default branch, so an id added here without a case there would be accepted and
// have no effect.
enum OptionId : uint8_t {
  OPT_OUTPUT,
  OPT_SCRIPT,
  OPT_MAP,
  OPT_DEFSYM,
  OPT_ENTRY,
  OPT_LIBRARY_DIR,
  OPT_LIBRARY,
  OPT_GROUP_START,
  OPT_GROUP_END,
  OPT_RELOCATABLE,
  OPT_GC_SECTIONS,
  OPT_ORPHANS,
  OPT_IHEX,
  OPT_SREC,
  OPT_BINARY,
  OPT_ROM,
  OPT_GAP_FILL,
  OPT_MEMORY_USAGE,
  OPT_DEPS,
  OPT_DIAGNOSTICS,
  OPT_HELP,
  OPT_VERSION
};

/// An option by its spelling. A short one (`joined`) may carry its value
/// in the same argument.
struct OptionEntry {
  const char* name;
  OptionId id;
  bool takes_value;
  bool joined;
};

// Rows are tried from top to bottom, yet their order does not decide a match: "--library-path=x"
// begins with "--library" too, but the next character is neither the end nor "=", so that row is
// passed over. A joined name that is the start of another option's name would make the order
// matter.
constexpr OptionEntry option_table[] = {
    {"-o", OPT_OUTPUT, true, true},
    {"--output", OPT_OUTPUT, true, false},
    {"-T", OPT_SCRIPT, true, true},
    {"--script", OPT_SCRIPT, true, false},
    {"-Map", OPT_MAP, true, false},
    {"--defsym", OPT_DEFSYM, true, false},
    {"-e", OPT_ENTRY, true, true},
    {"--entry", OPT_ENTRY, true, false},
    {"-L", OPT_LIBRARY_DIR, true, true},
    {"--library-path", OPT_LIBRARY_DIR, true, false},
    {"-l", OPT_LIBRARY, true, true},
    {"--library", OPT_LIBRARY, true, false},
    {"--start-group", OPT_GROUP_START, false, false},
    {"-(", OPT_GROUP_START, false, false},
    {"--end-group", OPT_GROUP_END, false, false},
    {"-)", OPT_GROUP_END, false, false},
    {"-r", OPT_RELOCATABLE, false, false},
    {"--relocatable", OPT_RELOCATABLE, false, false},
    {"--gc-sections", OPT_GC_SECTIONS, false, false},
    {"--orphan-handling", OPT_ORPHANS, true, false},
    {"--ihex", OPT_IHEX, true, false},
    {"--srec", OPT_SREC, true, false},
    {"--binary", OPT_BINARY, true, false},
    {"--rom", OPT_ROM, true, false},
    {"--gap-fill", OPT_GAP_FILL, true, false},
    {"--print-memory-usage", OPT_MEMORY_USAGE, false, false},
    {"--deps", OPT_DEPS, true, false},
    {"--diagnostics", OPT_DIAGNOSTICS, true, false},
    {"--help", OPT_HELP, false, false},
    {"--version", OPT_VERSION, false, false},
};

struct OrphanName {
  const char* name;
  OrphanHandling handling;
};
constexpr OrphanName orphan_names[] = {{"place", ORPHANS_PLACE}, {"warn", ORPHANS_WARN}, {"error", ORPHANS_ERROR}};

// The entry an argument names and where its value starts in it (npos for
// a value in the next argument); null for no option.
const OptionEntry* find_option(const std::string& arg, size_t& value_at) {
  // value_at is set only when an entry is returned. An exact match leaves the value to the next
  // argument, even for options that take none; the caller looks at takes_value first.
  for (const OptionEntry& o : option_table) {
    std::string_view name = o.name;
    if (arg == name) {
      value_at = std::string::npos;
      return &o;
    }
    // Switches match by their whole spelling only, so "--gc-sections=yes" is an unknown option.
    if (!o.takes_value || arg.compare(0, name.size(), name) != 0) continue;
    // Tested before the joined form, so that "-o=x" gives "x" and not "=x". The result may equal
    // the argument's length, as in "-Map=" with 5, and then the value is empty.
    if (arg.size() > name.size() && arg[name.size()] == '=') {
      value_at = name.size() + 1;
      return &o;
    }
    // "-Lmore" gives 2, and the value is "more". "-Mapmore" finds no entry, since "-Map" is not
    // joined.
    if (o.joined) {
      value_at = name.size();
      return &o;
    }
  }
  return nullptr;
}

// A byte: decimal, or hexadecimal after 0x.
bool parse_byte(const std::string& text, uint8_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  // The end check refuses trailing text and text without digits: for "ff" strtoul stops at the
  // first letter. "256" fails the range check, as does an overflowing number, for which strtoul
  // returns its largest value. It also accepts a sign and wraps negative numbers round, so a
  // leading sign is refused by itself. On failure `out` keeps its value.
  if (*end != '\0' || v > 0xFF || text[0] == '-' || text[0] == '+') return false;
  out = static_cast<uint8_t>(v);
  return true;
}

// Stores one option's value. A repeated option overwrites the earlier value, while defsyms,
// library directories and inputs add up. On false, `error` has the message and neither `opts` nor
// `depth` has changed, so the caller can go on with the next argument.
bool apply(const OptionEntry& o, const std::string& value, LinkOptions& opts, int& depth, std::string& error) {
  switch (o.id) {
    case OPT_OUTPUT: opts.output = value; break;
    case OPT_SCRIPT: opts.script = value; break;
    case OPT_MAP: opts.map = value; break;
    case OPT_DEFSYM: {
      // The first "=" divides name from expression, so "b=x=y" defines b as "x=y". The name must
      // not be empty; the expression is stored as text and not examined here.
      size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--defsym needs NAME=EXPRESSION, not '" + value + "'";
        return false;
      }
      opts.defsyms.push_back({value.substr(0, eq), value.substr(eq + 1)});
      break;
    }
    case OPT_ENTRY: opts.entry = value; break;
    case OPT_LIBRARY_DIR: opts.library_dirs.push_back(value); break;
    case OPT_LIBRARY: opts.inputs.push_back({INPUT_LIBRARY, value}); break;
    case OPT_GROUP_START:
      // The depth is thus 0 or 1. A nested start is refused without being recorded, so one
      // --end-group still closes the outer group and the input list never holds two starts in a
      // row.
      if (depth > 0) {
        error = "groups do not nest: --start-group inside a group";
        return false;
      }
      ++depth;
      opts.inputs.push_back({INPUT_GROUP_START, ""});
      break;
    case OPT_GROUP_END:
      // Refused before the decrement, which keeps the depth from going negative and an unpaired
      // end out of the inputs.
      if (depth == 0) {
        error = "--end-group without --start-group";
        return false;
      }
      --depth;
      opts.inputs.push_back({INPUT_GROUP_END, ""});
      break;
    case OPT_RELOCATABLE: opts.relocatable = true; break;
    case OPT_GC_SECTIONS: opts.gc_sections = true; break;
    case OPT_ORPHANS: {
      // Stays null when no name matches; the comparison is exact, with case.
      const OrphanName* found = nullptr;
      for (const OrphanName& n : orphan_names) {
        if (value == n.name) found = &n;
      }
      if (!found) {
        error = "--orphan-handling takes place, warn or error, not '" + value + "'";
        return false;
      }
      opts.orphans = found->handling;
      break;
    }
    case OPT_IHEX: opts.ihex = value; break;
    case OPT_SREC: opts.srec = value; break;
    case OPT_BINARY: opts.binary = value; break;
    case OPT_ROM: opts.rom = value; break;
    case OPT_GAP_FILL:
      if (!parse_byte(value, opts.gap_fill)) {
        error = "--gap-fill takes a byte (0 to 255 or 0x00 to 0xFF), not '" + value + "'";
        return false;
      }
      break;
    case OPT_MEMORY_USAGE: opts.print_memory_usage = true; break;
    case OPT_DEPS: opts.deps = value; break;
    case OPT_DIAGNOSTICS:
      if (value != "gnu") {
        error = "--diagnostics takes gnu, not '" + value + "'";
        return false;
      }
      opts.gnu_diagnostics = true;
      break;
    case OPT_HELP: opts.help = true; break;
    case OPT_VERSION: opts.version = true; break;
  }
  return true;
}

}  // namespace

bool parse_link_command_line(const std::vector<std::string>& args, LinkOptions& opts, std::string& error) {
  // The first fault is the one reported, but the rest is still read: the
  // run removes the outputs of earlier runs by the names given, also when
  // it fails.
  int depth = 0;
  // Keeps the first message only. An empty `error` stands for "no fault so far", also in the
  // result, so the caller must pass the string in empty.
  auto fault = [&error](std::string text) {
    if (error.empty()) error = std::move(text);
  };
  // Starts at 1 to pass over the program name.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument are too short to be options and count as files.
    if (a.size() < 2 || a[0] != '-') {
      opts.inputs.push_back({INPUT_FILE, a});
      continue;
    }
    size_t value_at = 0;
    const OptionEntry* o = find_option(a, value_at);
    if (!o) {
      fault("unknown option '" + a + "'");
      // Only this argument is dropped. If a separate value was meant for it, the next round reads
      // that as an input of its own.
      continue;
    }
    std::string value;
    if (o->takes_value) {
      if (value_at != std::string::npos) {
        value = a.substr(value_at);
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like: "-o -r" names the output "-r" and
        // does not ask for a relocatable link. Moving `i` on keeps the value from being read again
        // as an input.
        value = args[++i];
      }
      // Catches three cases at once: no argument left, nothing after "=", and an empty next
      // argument. The message uses the spelling that matched.
      if (value.empty()) {
        fault(std::string("option '") + o->name + "' needs a value");
        continue;
      }
    }
    // A string of its own, because apply assigns its message outright and would replace an earlier
    // fault if it were given `error`.
    std::string problem;
    if (!apply(*o, value, opts, depth, problem)) fault(problem);
  }
  // Can only be known at the end. After an earlier fault, such as a nested start, it adds nothing.
  if (depth != 0) fault("--start-group without --end-group");
  return error.empty();
}

// Written by hand and not derived from option_table, so a new option has to be added in both
// places. The defaults it states, such as a.out and 0xFF, repeat those in LinkOptions.
const char* link_usage_text() {
  return "Usage: tavlink [options] FILE...\n"
         "Links tavasm object files and ar archives of them, in the order given.\n"
         "Inputs:\n"
         "  FILE                  an object file, or an archive whose members are taken when they\n"
         "                        define a symbol still undefined at that point\n"
         "  -l NAME, -lNAME       the archive libNAME.a, looked for along the -L directories\n"
         "  -L DIR                a directory for -l, searched in order\n"
         "  --start-group ... --end-group\n"
         "                        archives searched over and over until no member is added\n"
         "Outputs:\n"
         "  -o FILE               the executable (default a.out)\n"
         "  -Map FILE             a map: regions, output sections with their pieces, symbols\n"
         "  --ihex FILE           Intel HEX image by load address\n"
         "  --srec FILE           Motorola S-record image (S0, S1, S9 with the entry)\n"
         "  --binary FILE         raw image from the lowest to the highest loaded byte\n"
         "  --gap-fill=BYTE       --binary's gaps (default 0xFF)\n"
         "  --rom FILE            ROM image as tavasm -z writes it\n"
         "  --deps FILE           make rule: the -o file on every object, archive and script read\n"
         "  --print-memory-usage  bytes used in each memory region\n"
         "Placement:\n"
         "  -T FILE               linker script (default: the built-in layout)\n"
         "  -e NAME, --entry NAME the entry symbol\n"
         "  --defsym NAME=EXPR    define NAME as a script expression\n"
         "  --gc-sections         drop sections no relocation reaches from the entry, KEEP,\n"
         "                        fixed sections or script symbols\n"
         "  --orphan-handling=place|warn|error\n"
         "                        sections no script statement takes (default place)\n"
         "  -r                    relocatable link: one object like tavasm's\n"
         "Other:\n"
         "  --diagnostics=gnu     messages as LOCATION: error: TEXT\n"
         "  --help                this text\n"
         "  --version             the program's version\n"
         "Values follow their option as the next argument or after '='.\n"
         "Exit status: 0 success, 1 an error (no output file is left).\n";
}
