// Command-line processing.
#include "driver/command_line.h"

#include <cstdint>
#include <string_view>

#include "base/banner.h"
#include "base/fatal.h"
#include "base/format.h"
#include "base/paths.h"
#include "driver/assembler.h"
#include "driver/usage.h"

namespace {

constexpr size_t RESPONSE_WORD = 255;  // longer words are split into pieces of this size
// The names are, in order, source, object, listing, ROM, tester and error file; a seventh is
// counted but stored nowhere.
constexpr int MAX_POSITIONAL = 6;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Folds ASCII letters only. It makes the first option group case-blind; the group after "--" is
// not passed through it.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The second group of letters, after "--": case matters here.
void read_double_dash_letters(Options& o, const std::string& arg, size_t from) {
  // Letters without a case here are skipped, so a mistyped long option ends up as whatever known
  // letters it contains.
  for (size_t i = from; i < arg.size(); ++i) {
    switch (arg[i]) {
      case 'f':
      case 'F': o.error_file_enabled = true; break;
      case 'd': o.debug_mode = true; break;
      case 's': o.no_page_headers = true; break;
      case 't': o.tester_enabled = true; break;
      default: break;
    }
  }
}

// One argument that begins with "-". Returns false when -? ends the run.
bool read_option_group(Assembler& as, const std::string& arg) {
  Options& o = as.options;
  // Letters are taken left to right until one claims the rest of the argument: "-lqdNAME" sets the
  // listing and quiet flags, then predefines "NAME".
  for (size_t i = 1; i < arg.size(); ++i) {
    // For the last letter i + 1 equals the size, which substr accepts, giving an empty rest.
    std::string rest = arg.substr(i + 1);
    switch (lower(arg[i])) {
      case 'a': o.absolute_mode = o.listing_enabled = true; break;
      case 'b': o.single_page_header = true; break;
      case 'c': o.case_sensitive = false; break;
      case 'd':
        if (rest.empty()) return true;
        // A full list costs only a message; the option is dropped and the run goes on.
        if (o.predefines.size() >= MAX_PREDEFINES) {
          as.say("\nToo many -d options (32 max)\n");
        } else {
          o.predefines.push_back(rest);
        }
        // The rest was the value, so its characters must not be read as more letters.
        return true;
      case 'g': o.cg_push_restricted = false; break;
      case 'i':
        if (rest.empty()) return true;
        // Entry 0, the source directory, already occupies one place of this limit.
        if (o.include_dirs.size() >= MAX_INCLUDE_DIRS) {
          as.say("\nToo many -i options (32 max)\n");
        } else {
          o.include_dirs.push_back(rest);
        }
        return true;
      case 'l': o.listing_enabled = true; break;
      case 'q': o.quiet = true; break;
      case 's': o.coff_local_symbols = true; break;
      // Unlike -d and -i, an empty rest is stored too, replacing a name given earlier.
      case 't': o.temp_macro_name = rest; return true;
      case 'x': o.cross_reference = o.listing_enabled = true; break;
      case 'z': o.rom_image = true; break;
      case '?': return false;
      // A dash inside a group also switches to the second set of letters: "-q-d" sets quiet and
      // then debug_mode.
      case '-': read_double_dash_letters(o, arg, i + 1); return true;
      default: break;  // "v" and unknown letters change nothing
    }
  }
  return true;
}

enum LongOption : uint8_t { LONG_HELP, LONG_VERSION, LONG_DEPS, LONG_DEPS_TARGET, LONG_GNU_DIAGNOSTICS,
                            LONG_FATAL_WARNINGS, LONG_LIMIT_LINES };

struct LongOptionName {
  const char* word;
  LongOption option;
  bool joined_value;  ///< the word ends in "=" and the value follows it in the same argument
};

// Matched as whole arguments only (a word ending in "=" as the start of
// one), so every other argument that begins with "-" or "--" is still a
// group of option letters.
constexpr LongOptionName long_options[] = {
    {"--help", LONG_HELP, false},
    {"--version", LONG_VERSION, false},
    {"--deps", LONG_DEPS, false},
    {"--deps-target", LONG_DEPS_TARGET, false},
    {"--diagnostics=gnu", LONG_GNU_DIAGNOSTICS, false},
    {"--fatal-warnings", LONG_FATAL_WARNINGS, false},
    {"--limit-lines=", LONG_LIMIT_LINES, true},
};

// A joined word is tested as a prefix (rfind at position 0), the others for equality. The result
// points into the constant table, or is null when the argument should be tried as letters or a
// name.
const LongOptionName* find_long_option(const std::string& arg) {
  for (const LongOptionName& name : long_options) {
    if (name.joined_value ? arg.rfind(name.word, 0) == 0 : arg == name.word) return &name;
  }
  return nullptr;
}

// The long option at args[i]; --deps and --deps-target take the next argument.
// Returns an exit status when the run ends here. --help and --version are
// asked for, so -q does not silence them.
std::optional<int> read_long_option(Assembler& as, const LongOptionName& name, const std::vector<std::string>& args,
                                    size_t& i) {
  Options& o = as.options;
  switch (name.option) {
    // This returns before read_command_line reaches the banner, so only the help text is written.
    case LONG_HELP: as.host.console_write(usage_text()); return 0;
    case LONG_VERSION: as.host.console_write(version_text()); return 0;
    case LONG_DEPS:
      if (i + 1 >= args.size()) {
        as.say("\n>>>ERROR - File name missing after --deps");
        return 1;
      }
      // Advancing the caller's index consumes the file name, so a value such as "-q" is not read
      // again as an option. A repeated --deps replaces the name, while --deps-target adds to a
      // list.
      o.deps_name = args[++i];
      return std::nullopt;
    case LONG_DEPS_TARGET:
      if (i + 1 >= args.size()) {
        as.say("\n>>>ERROR - Target name missing after --deps-target");
        return 1;
      }
      o.deps_targets.push_back(args[++i]);
      return std::nullopt;
    case LONG_GNU_DIAGNOSTICS: o.gnu_diagnostics = true; return std::nullopt;
    case LONG_FATAL_WARNINGS: o.fatal_warnings = true; return std::nullopt;
    case LONG_LIMIT_LINES: {
      // The table word includes the "=", so cutting off its length leaves just the digits:
      // "--limit-lines=5" gives "5".
      std::string_view value = std::string_view(args[i]).substr(std::string_view(name.word).size());
      std::optional<uint64_t> count = parse_decimal(value);
      if (!count) {
        as.say(strprintf("\n>>>ERROR - Not a line count: %s", args[i].c_str()));
        return 1;
      }
      // Stored in the run's limits, not in Options; a later --limit-lines overwrites it.
      as.limits.max_lines = *count;
      return std::nullopt;
    }
  }
  // Each case above returns, so this only covers a value outside the enum.
  return std::nullopt;
}

// Stores the name with the given zero-based index. Naming the listing, ROM or tester file also
// turns that output on.
void set_positional(Options& o, int index, const std::string& name) {
  switch (index) {
    case 0: o.source_name = name; break;
    case 1:
      o.object_name = name;
      // The error file follows the object name until a sixth name replaces it.
      o.error_name = name;
      break;
    case 2:
      o.listing_name = name;
      o.listing_enabled = true;
      break;
    case 3:
      o.rom_name = name;
      o.rom_image = true;
      break;
    case 4:
      o.tester_name = name;
      o.tester_enabled = true;
      break;
    // Only the name changes; the error file itself is still enabled by "--f" alone.
    case 5: o.error_name = name; break;
    default: break;
  }
}

// Names not given come from the source name without its extension, or
// from "stdin" for standard input, which gets no extension either.
void derive_names(Options& o, int given) {
  std::string stem = o.source_from_stdin ? "stdin" : o.source_name;
  strip_extension(stem);
  if (given <= 1) o.object_name = o.error_name = stem;
  if (given <= 2) o.listing_name = stem;
  if (given <= 3) o.rom_name = stem;
  if (given <= 4) o.tester_name = stem;
  // Standard input keeps "-" as its source name.
  if (!o.source_from_stdin) set_extension(o.source_name, "asm", false);
  set_extension(o.object_name, "obj", false);
  set_extension(o.listing_name, "lst", false);
  set_extension(o.tester_name, "tst", false);
  set_extension(o.rom_name, "txt", false);
  // True replaces an extension already present, where false only adds a missing one: object name
  // "y.o" stays, but its error file becomes "y.err".
  set_extension(o.error_name, "err", true);
}

}  // namespace

// Acts only when "--a" is the first argument and a file name follows. Arguments after that name
// are dropped, and the words read are not expanded again.
std::vector<std::string> expand_response_file(Assembler& as, const std::vector<std::string>& args) {
  if (args.size() < 3 || args[1] != "--a") return args;
  std::optional<std::string> text = as.host.read_file(args[2]);
  if (!text) throw FatalError{strprintf("\n>> cannot open response file : %s\n", args[2].c_str())};
  as.options.response_name = args[2];
  std::vector<std::string> out{args[0]};
  size_t i = 0;
  while (i < text->size()) {
    while (i < text->size() && is_space((*text)[i])) ++i;
    size_t start = i;
    while (i < text->size() && !is_space((*text)[i]) && i - start < RESPONSE_WORD) ++i;
    // White space at the end of the file leaves an empty word, which is not stored. A split word
    // continues at once on the next round: 300 characters give 255 and then 45.
    if (i > start) out.push_back(text->substr(start, i - start));
  }
  return out;
}

void print_banner(Assembler& as) {
  as.say(strprintf("%s%s\n%s", BANNER_TITLE, BANNER_VERSION, BANNER_NOTICE));
  if (as.options.debug_mode) as.say(BANNER_CORE);
}

std::optional<int> read_command_line(Assembler& as, const std::vector<std::string>& args) {
  Options& o = as.options;
  o.include_dirs.assign(1, std::string());  // entry 0: the source directory, set below
  int positional = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Long options come first, since "--deps" would otherwise be taken as the letters d, e, p and
    // s.
    if (const LongOptionName* name = find_long_option(arg)) {
      if (std::optional<int> status = read_long_option(as, *name, args, i)) return status;
    } else if (arg == "-" && positional == 0) {
      o.source_from_stdin = true;  // before any other name: the source, read from standard input
      set_positional(o, positional++, arg);
    } else if (!arg.empty() && arg[0] == '-') {
      if (!read_option_group(as, arg)) return 0;
    } else {
      // Names past the sixth still raise the count, which the check after the loop relies on.
      set_positional(o, positional++, arg);
    }
  }
  // Printed only after all arguments are read, because -q and "--d" may stand anywhere and decide
  // what appears.
  print_banner(as);
  if (positional > MAX_POSITIONAL) {
    as.say("\n>>>ERROR - Garbage on command line");
    return 1;
  }
  if (positional == 0) {
    as.say("\n   Source file [.asm]: ");
    // The prompt has no newline at its end, so it is flushed before waiting for input.
    as.host.console_flush();
    o.source_name = as.host.read_console_line().value_or("");
  }
  derive_names(o, positional);
  // Without a directory in the source name, entry 0 stays empty.
  if (has_directory(o.source_name)) o.include_dirs[0] = split_path(o.source_name).dir;
  return std::nullopt;
}

// Entries end at a semicolon, or at a space once no semicolon remains ahead. In " a;b c;;d" the
// piece "b c" is cut to "b" and the empty piece is dropped, giving a, b, d; "x y z" gives three
// entries.
void add_a_dir_entries(Assembler& as, const std::string& text) {
  std::vector<std::string>& dirs = as.options.include_dirs;
  size_t i = 0;
  // At the limit the remaining entries are dropped without a message.
  while (dirs.size() < MAX_INCLUDE_DIRS) {
    while (i < text.size() && is_space(text[i])) ++i;
    if (i >= text.size()) return;
    size_t sep = text.find(';', i);
    if (sep == std::string::npos) sep = text.find(' ', i);
    if (sep == std::string::npos) {
      dirs.push_back(text.substr(i));
      return;
    }
    std::string entry = text.substr(i, sep - i);
    // Only a space cuts the entry; the white space before it was already skipped.
    size_t blank = entry.find(' ');
    if (blank != std::string::npos) entry.erase(blank);
    if (!entry.empty()) dirs.push_back(entry);
    i = sep + 1;
  }
}
