// Options in the usual short form, combinable ("-hrt"), and long ones for
// the modes. A bad file is reported in one line naming it and the fault,
// and the next file is still dumped; the status says whether all went well.
#include "dump/dump.h"

#include <optional>

#include "base/banner.h"
#include "base/format.h"
#include "base/host.h"
#include "coff/reader.h"
#include "coff/rom_reader.h"
#include "dump/object_dump.h"
#include "dump/object_names.h"
#include "dump/source_writer.h"

namespace {

// The assembler's version: the two programs are built from the same sources.
std::string dump_version_text() {
  // Gives two lines: the first ends in the bare version number, the second in the banner's longer
  // text.
  return std::string("tavdump ") + VERSION_NUMBER + "\ntavdump  " + BANNER_VERSION + "\n";
}

constexpr const char* USAGE_TEXT =
    "Usage: tavdump [options] FILE...\n"
    "  -h  file and section headers\n"
    "  -r  relocation entries\n"
    "  -l  line-number entries\n"
    "  -t  symbol table, auxiliary entries decoded\n"
    "  -s  section contents in hexadecimal\n"
    "  -d  disassembly\n"
    "  -a  all of the above\n"
    "  --source   with -d: write an assembly source that assembles back to the object\n"
    "  --rom      the files are ROM images (-h blocks, -s contents, -d disassembly)\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "With no option, headers and symbols. Letters combine (-hrt).\n"
    "Exit status: 0 success, 1 a bad option, a file that could not be read, or\n"
    "a source that leaves out what it cannot write (named on standard error).\n";

// A bit per view, so that letters combine by OR and a view is tested by AND. VIEW_ALL is the sum
// 1+2+4+8+16+32 = 63; a new view needs a free bit and a larger VIEW_ALL, or -a would leave it out.
enum View : uint8_t {
  VIEW_HEADERS = 1,
  VIEW_RELOCATIONS = 2,
  VIEW_LINES = 4,
  VIEW_SYMBOLS = 8,
  VIEW_CONTENTS = 16,
  VIEW_DISASSEMBLY = 32,
  VIEW_ALL = 63,
};

struct ShortOption {
  char letter;
  uint8_t views;
};

constexpr ShortOption short_options[] = {{'h', VIEW_HEADERS},  {'r', VIEW_RELOCATIONS}, {'l', VIEW_LINES},
                                         {'t', VIEW_SYMBOLS},  {'s', VIEW_CONTENTS},    {'d', VIEW_DISASSEMBLY},
                                         {'a', VIEW_ALL}};

struct DumpOptions {
  uint8_t views = 0;
  bool source = false;
  bool rom = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// False after the message when an option is unknown.
bool parse_options(const std::vector<std::string>& args, DumpOptions& o, std::string& errors) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--source") { o.source = true; continue; }
    if (a == "--rom") { o.rom = true; continue; }
    if (a == "--help") { o.help = true; continue; }
    if (a == "--version") { o.version = true; continue; }
    // What is left is a short group, a bad long option or a file name. An empty argument or a lone
    // "-" is too short to be an option and counts as a file; "--bogus" is refused.
    if (a.size() < 2 || a[0] != '-' || a[1] == '-') {
      if (a.size() >= 2 && a[0] == '-') {
        errors += "tavdump: unknown option " + a + "\n";
        return false;
      }
      o.files.push_back(a);
      continue;
    }
    // Each letter ORs its bits in, so "-hrt" gives 1|2|8 = 11, and a repeated letter changes
    // nothing.
    for (size_t k = 1; k < a.size(); ++k) {
      const ShortOption* found = nullptr;
      for (const ShortOption& s : short_options) {
        if (s.letter == a[k]) found = &s;
      }
      if (!found) {
        errors += strprintf("tavdump: unknown option -%c\n", a[k]);
        return false;
      }
      o.views |= found->views;
    }
  }
  return true;
}

using Part = std::string (*)(const ObjectFile&);

struct ObjectPart {
  uint8_t view;
  Part dump;
};

// The order here is the order of the output, whatever the order of the letters: "-rh" prints the
// headers first.
constexpr ObjectPart object_parts[] = {
    {VIEW_HEADERS, dump_headers},   {VIEW_RELOCATIONS, dump_relocations}, {VIEW_LINES, dump_line_numbers},
    {VIEW_SYMBOLS, dump_symbols},   {VIEW_CONTENTS, dump_contents},      {VIEW_DISASSEMBLY, dump_disassembly},
};

bool dump_object(Host& host, const std::string& name, const std::string& bytes, const DumpOptions& o,
                 std::string& errors) {
  ObjectFile file;
  std::string error;
  // The check runs only on an object that was read, and both steps leave their message in the same
  // string, so one line reports either fault.
  if (!read_object_file(bytes, file, error) || !check_object_file(file, error)) {
    errors += "tavdump: " + name + ": " + error + "\n";
    return false;
  }
  if (o.source) {
    // What the source cannot say is named, and fails the run; the rest is written.
    std::vector<std::string> unwritten;
    host.console_write(write_source(file, name, unwritten));
    for (const std::string& u : unwritten) errors += "tavdump: " + u + "\n";
    return unwritten.empty();
  }
  std::string out = name + ": object file\n";
  for (const ObjectPart& p : object_parts) {
    // A part with no text to show should add no blank line of its own, so the separator goes
    // through prefixed rather than being appended here.
    if (o.views & p.view) out += prefixed("\n", p.dump(file));
  }
  host.console_write(out);
  return true;
}

// A ROM image has only three views. The bits for relocations, lines and symbols are ignored, so
// "-r" alone gives just the title line.
bool dump_rom(Host& host, const std::string& name, const std::string& text, const DumpOptions& o,
              std::string& errors) {
  std::vector<RomBlock> blocks;
  std::string error;
  if (!read_rom_image(text, blocks, error)) {
    errors += "tavdump: " + name + ": " + error + "\n";
    return false;
  }
  std::string out = name + ": ROM image\n";
  if (o.views & VIEW_HEADERS) out += prefixed("\n", dump_rom_blocks(blocks));
  if (o.views & VIEW_CONTENTS) out += prefixed("\n", dump_rom_contents(blocks));
  if (o.views & VIEW_DISASSEMBLY) out += prefixed("\n", dump_rom_disassembly(blocks));
  host.console_write(out);
  return true;
}

}  // namespace

int run_dump(const std::vector<std::string>& args, Host& host, std::string& errors) {
  DumpOptions o;
  if (!parse_options(args, o, errors)) return 1;
  if (o.help) host.console_write(USAGE_TEXT);
  if (o.version) host.console_write(dump_version_text());
  // Leaves before any file is looked at, so "--version t.obj" succeeds even if t.obj does not
  // exist. With both options, the usage comes first and then the version.
  if (o.help || o.version) return 0;
  if (o.files.empty()) {
    errors += "tavdump: no input files (tavdump --help for the options)\n";
    return 1;
  }
  // Must come before the default views are filled in: "--source" without -d still has views 0 here
  // and is refused. The test is for equality, so -a (63) is refused too, though it includes the
  // disassembly bit.
  if (o.source && (o.rom || o.views != VIEW_DISASSEMBLY)) {
    errors += "tavdump: --source goes with -d alone, on object files\n";
    return 1;
  }
  if (o.views == 0) o.views = VIEW_HEADERS | VIEW_SYMBOLS;
  // Once set to 1 the status stays so: a later good file does not clear an earlier fault.
  int status = 0;
  for (const std::string& name : o.files) {
    std::optional<std::string> bytes = host.read_file(name);
    if (!bytes) {
      errors += "tavdump: " + name + ": cannot open the file\n";
      status = 1;
      continue;
    }
    bool ok = o.rom ? dump_rom(host, name, *bytes, o, errors) : dump_object(host, name, *bytes, o, errors);
    if (!ok) status = 1;
  }
  return status;
}
