/*
 * Carries a tavlink command line through to its output files. The options are parsed, the output
 * names checked and earlier outputs deleted; then the script and --defsym values are parsed, the
 * inputs loaded, and a relocatable merge or a placed executable is built. Each output is first
 * made as a string in memory, so writing starts only once the whole link has succeeded. Messages
 * gather in one list that is printed at the end, which lets several stages report errors in a
 * single run. The steps share their state through one LinkRun object and depend on this order.
 */
#include "link/run.h"

#include <memory>
#include <optional>

#include "base/banner.h"
#include "base/format.h"
#include "base/host.h"
#include "base/make_rules.h"
#include "base/output_file.h"
#include "base/paths.h"
#include "coff/rom_image.h"
#include "coff/writer.h"
#include "link/command_line.h"
#include "link/default_layout.h"
#include "link/executable.h"
#include "link/expression.h"
#include "link/images.h"
#include "link/inputs.h"
#include "link/layout.h"
#include "link/map_file.h"
#include "link/relocatable.h"
#include "link/relocate.h"
#include "link/script_parser.h"

namespace {

/// An output of the run and what it holds, made before any is written.
struct Output {
  std::string name;
  std::string bytes;
};

/// HostFile over a string, for the object writer.
class StringFile : public HostFile {
 public:
  explicit StringFile(std::string& out) : out_(out) {}
  bool write(std::string_view data) override {
    out_.append(data);
    return true;
  }
  size_t read(char*, size_t) override { return 0; }
  // Writes only append, so a seek is refused and the position that tell() gives is the size of the
  // string.
  bool seek(uint64_t) override { return false; }
  bool seek_end() override { return true; }
  std::optional<uint64_t> tell() override { return out_.size(); }
  bool truncate() override {
    out_.clear();
    return true;
  }
  bool close() override { return true; }

 private:
  std::string& out_;
};

std::string object_bytes(const ObjectFile& f) {
  std::string out;
  StringFile file(out);
  write_object_file(f, file);
  return out;
}

std::string rom_bytes(const ObjectFile& f) {
  std::string out;
  StringFile file(out);
  uint32_t total = 0;
  write_rom_sections(
      f, file, [](const std::string&) {}, total);
  return out;
}


/// "target: prerequisites" and an empty rule for each prerequisite, so that
/// make does not stop at one deleted later.
std::string dependency_rules(const std::string& target, const std::vector<std::string>& prerequisites) {
  // Appended piece by piece: g++ warns on a temporary of "text" + name.
  std::string out = make_escaped(target);
  // For the target a.out with x.obj and y.obj this writes "a.out: \", "  x.obj \" and "  y.obj" on
  // three lines. The backslash goes before a name, not after it, so the last line has none and the
  // rule ends there.
  out += ':';
  for (const std::string& p : prerequisites) {
    out += " \\\n  ";
    out += make_escaped(p);
  }
  out += '\n';
  for (const std::string& p : prerequisites) {
    out += '\n';
    out += make_escaped(p);
    out += ":\n";
  }
  return out;
}

// The state of one link. The members fill up as the steps go and nothing resets them, so an object
// serves for a single run().
class LinkRun {
 public:
  explicit LinkRun(Host& host) : host_(host) {}
  int run(const std::vector<std::string>& args);

 private:
  std::vector<std::string> output_names() const;
  bool check_outputs_are_no_inputs();
  bool read_script();
  bool parse_defsyms();
  bool link(std::vector<Output>& outputs);
  bool link_executable(std::vector<Output>& outputs);
  std::optional<uint32_t> entry_address(const LinkLayout& layout);
  bool write_outputs(const std::vector<Output>& outputs);
  int finish(int status);

  Host& host_;
  LinkOptions options_;
  LinkDiagnostics diag_;
  Script script_;
  std::vector<Assignment> defsyms_;
  SymbolTable symbols_;
  LinkInputs inputs_;
};

// Lists the outputs that were given a name. The duplicate check, the removal and the signal
// handling all go by this list, so a new kind of output has to be added here as well as where it
// is built.
std::vector<std::string> LinkRun::output_names() const {
  std::vector<std::string> names;
  for (const std::string* n : {&options_.output, &options_.map, &options_.ihex, &options_.srec, &options_.binary,
                               &options_.rom, &options_.deps}) {
    if (!n->empty()) names.push_back(*n);
  }
  return names;
}

// Removing an earlier output must never take an input with it.
bool LinkRun::check_outputs_are_no_inputs() {
  std::vector<std::string> reads;
  for (const InputItem& i : options_.inputs) {
    if (i.kind == INPUT_FILE) reads.push_back(i.name);
  }
  if (!options_.script.empty()) reads.push_back(options_.script);
  std::vector<std::string> outputs = output_names();
  for (size_t i = 0; i < outputs.size(); ++i) {
    // The identity finds one file under two spellings, which the names alone would miss. It can be
    // empty, and two empty optionals compare equal, so without the id && tests below two outputs
    // that have no identity would pass for the same file.
    std::optional<std::string> id = host_.file_identity(outputs[i]);
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      if (outputs[j] == outputs[i] || (id && id == host_.file_identity(outputs[j]))) {
        diag_.error("", "output file '" + outputs[j] + "' is named twice");
        return false;
      }
    }
    for (const std::string& r : reads) {
      if (r == outputs[i] || (id && id == host_.file_identity(r))) {
        diag_.error("", "output file '" + outputs[i] + "' is also an input");
        return false;
      }
    }
  }
  return true;
}

bool LinkRun::read_script() {
  if (options_.script.empty()) {
    script_ = default_layout(diag_);
    return true;
  }
  std::optional<std::string> text = host_.read_file(options_.script);
  if (!text) {
    diag_.error(options_.script, "cannot open the linker script");
    return false;
  }
  // INCLUDE looks for a file as named, then along the -L directories.
  ScriptLoader load = [this](const std::string& name) -> std::optional<std::string> {
    if (std::optional<std::string> t = host_.read_file(name)) return t;
    for (const std::string& dir : options_.library_dirs) {
      if (std::optional<std::string> t = host_.read_file(join_path(dir, name))) return t;
    }
    return std::nullopt;
  };
  return parse_script(*text, options_.script, load, script_, diag_);
}

bool LinkRun::parse_defsyms() {
  bool ok = true;
  for (const Defsym& d : options_.defsyms) {
    if (!is_script_symbol_name(d.name)) {
      diag_.error("", "--defsym: '" + d.name + "' is no symbol name");
      ok = false;
      continue;
    }
    // The second argument stands where a script's file name would: a fault in x=1+ is reported at
    // "--defsym x:1:3", the column being counted within the expression.
    ExprPtr value = parse_expression_text(d.expression, "--defsym " + d.name, diag_);
    if (!value) {
      ok = false;
      continue;
    }
    Assignment a;
    a.name = d.name;
    a.value = std::move(value);
    a.place = {"--defsym " + d.name, 1, 1};
    defsyms_.push_back(std::move(a));
  }
  return ok;
}

// Tries the -e name or else the script's entry; with neither, the symbol "start", then the
// beginning of a non-empty .text, and last 0. A name that was asked for must be defined, and
// failing that the next choice is not tried. An empty result means failure, while 0 is an ordinary
// address.
std::optional<uint32_t> LinkRun::entry_address(const LinkLayout& layout) {
  std::string name = options_.entry.empty() ? script_.entry : options_.entry;
  if (!name.empty()) {
    std::optional<int64_t> v = symbol_final_value(name, symbols_, inputs_, layout);
    if (v) return static_cast<uint32_t>(*v);
    std::string where = options_.entry.empty() ? describe_place(script_.entry_place) : "";
    diag_.error(where, "entry symbol '" + name + "' is not defined");
    return std::nullopt;
  }
  if (std::optional<int64_t> v = symbol_final_value("start", symbols_, inputs_, layout)) {
    return static_cast<uint32_t>(*v);
  }
  for (const OutputSection& o : layout.sections) {
    if (o.name == ".text" && o.size > 0) return static_cast<uint32_t>(o.vma);
  }
  return 0;
}

bool LinkRun::link_executable(std::vector<Output>& outputs) {
  LayoutOptions lo;
  lo.orphans = options_.orphans;
  lo.gc_sections = options_.gc_sections;
  lo.defsyms = &defsyms_;
  // Unlike the other two, "start" is not marked as referenced in link(); it only joins them in
  // this list for the layout. A name can appear twice, as with -e start.
  for (const std::string& n : {options_.entry, script_.entry, std::string("start")}) {
    if (!n.empty()) lo.entry_names.push_back(n);
  }
  LinkLayout layout;
  bool ok = lay_out(script_, inputs_, symbols_, lo, layout, diag_);
  if (options_.print_memory_usage) host_.console_write(memory_usage_text(layout));
  std::vector<std::string> bytes;
  // The call stands before && ok so that it runs even after a failed layout. With the entry lookup
  // below, one run can then report a script error, an undefined reference and a missing entry
  // together. The other way round, a failed layout would hide the relocation errors.
  ok = build_section_bytes(inputs_, symbols_, layout, !options_.gc_sections, bytes, diag_) && ok;
  std::optional<uint32_t> entry = entry_address(layout);
  if (!ok || !entry || diag_.errors != 0) return false;
  ObjectFile exe = build_executable(inputs_, symbols_, layout, std::move(bytes), *entry);
  outputs.push_back({options_.output, object_bytes(exe)});
  if (!options_.map.empty()) outputs.push_back({options_.map, map_text(inputs_, symbols_, layout)});
  if (!options_.ihex.empty()) outputs.push_back({options_.ihex, intel_hex_image(exe)});
  if (!options_.srec.empty()) {
    outputs.push_back({options_.srec, srecord_image(exe, split_path(options_.output).base, *entry)});
  }
  if (!options_.binary.empty()) outputs.push_back({options_.binary, binary_image(exe, options_.gap_fill)});
  if (!options_.rom.empty()) outputs.push_back({options_.rom, rom_bytes(exe)});
  return true;
}

bool LinkRun::link(std::vector<Output>& outputs) {
  if (options_.relocatable) {
    // Each conflicting option is reported, not just the first: -r with both -T and -Map gives two
    // errors.
    struct Conflict {
      bool set;
      const char* option;
    } conflicts[] = {{!options_.script.empty(), "-T"},
                     {!options_.map.empty(), "-Map"},
                     {!options_.ihex.empty(), "--ihex"},
                     {!options_.srec.empty(), "--srec"},
                     {!options_.binary.empty(), "--binary"},
                     {!options_.rom.empty(), "--rom"},
                     {options_.gc_sections, "--gc-sections"},
                     {!options_.defsyms.empty(), "--defsym"},
                     {options_.print_memory_usage, "--print-memory-usage"},
                     {!options_.entry.empty(), "-e"}};
    for (const Conflict& c : conflicts) {
      if (c.set) diag_.error("", std::string(c.option) + " cannot be used with -r, which places nothing");
    }
    if (diag_.errors) return false;
  }
  if (!read_script() || !parse_defsyms()) return false;
  if (!options_.relocatable) {
    // These symbols go in before any object is loaded, so when an object defines the same name,
    // the object's definition is the one reported as the second.
    enter_script_symbols(script_, defsyms_, symbols_);
    // The entry is a reference of its own: it takes archive members too.
    for (const std::string& n : {options_.entry, script_.entry}) {
      if (!n.empty()) symbols_.get(n).referenced = true;
    }
  }
  if (!load_inputs(options_, host_, symbols_, inputs_, diag_)) return false;
  if (!options_.relocatable) return link_executable(outputs);
  ObjectFile merged;
  if (!link_relocatable(inputs_, symbols_, merged, diag_)) return false;
  outputs.push_back({options_.output, object_bytes(merged)});
  return true;
}

// Every output goes to its temporary file first; only when all are
// written are they renamed, and a failed rename removes those renamed.
bool LinkRun::write_outputs(const std::vector<Output>& outputs) {
  std::vector<std::unique_ptr<OutputFile>> files;
  for (const Output& o : outputs) {
    std::unique_ptr<OutputFile> f = OutputFile::open(host_, o.name, OutputFile::OUTPUT_RENAMED);
    if (!f || !f->write(o.bytes)) {
      diag_.error(o.name, f ? "cannot write the file" : "cannot create the file");
      return false;  // the files opened so far are discarded with their handles
    }
    files.push_back(std::move(f));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // close() is the step that renames. If the third of four files fails, the first two already
    // bear their final names and are removed by name, while the fourth is still open and goes with
    // its handle.
    if (files[i]->close()) continue;
    diag_.error(outputs[i].name, "cannot write the file");
    for (size_t j = 0; j < i; ++j) host_.remove_file(outputs[j].name);
    return false;
  }
  return true;
}

// Each path out of run() ends here, so the collected messages, warnings of a good run included,
// are printed once.
int LinkRun::finish(int status) {
  for (const LinkDiagnostic& d : diag_.list) host_.error_write(format_diagnostic(d, options_.gnu_diagnostics));
  // Comes last because after a good run the outputs are complete, and a signal from here on must
  // not delete them.
  for (const std::string& n : output_names()) host_.remove_on_signal(n, false);
  return status;
}

int LinkRun::run(const std::vector<std::string>& args) {
  std::string error;
  bool command_line_ok = parse_link_command_line(args, options_, error);
  // The return waits until the old outputs are gone: after an unknown option the names that were
  // parsed are still used below to remove them.
  if (!command_line_ok) diag_.error("", error + " (tavlink --help lists the options)");
  if (command_line_ok && (options_.help || options_.version)) {
    if (options_.version) host_.console_write(std::string("tavlink ") + BANNER_VERSION + "\n");
    if (options_.help) host_.console_write(link_usage_text());
    return finish(0);
  }
  // Has to come before the removals, which with -o caller.obj would delete the input itself.
  if (!check_outputs_are_no_inputs()) return finish(1);
  for (const std::string& n : output_names()) {
    host_.remove_on_signal(n, true);
    host_.remove_file(n);
  }
  if (!command_line_ok) return finish(1);
  std::vector<Output> outputs;
  if (!link(outputs) || diag_.errors != 0) return finish(1);
  if (!options_.deps.empty()) {
    // Both lists of files are complete only after the link. The rule's target is the main output
    // alone, not the map or the images.
    std::vector<std::string> read = inputs_.files_read;
    read.insert(read.end(), script_.files.begin(), script_.files.end());
    outputs.push_back({options_.deps, dependency_rules(options_.output, read)});
  }
  return finish(write_outputs(outputs) ? 0 : 1);
}

}  // namespace

int run_link(const std::vector<std::string>& args, Host& host) { return LinkRun(host).run(args); }
