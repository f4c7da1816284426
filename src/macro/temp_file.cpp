// The temporary macro file. Its name comes from -t, or is made unique by
// creating the file exclusively from the template "mcXXXXXX".
#include "macro/temp_file.h"

#include <algorithm>

#include "base/fatal.h"
#include "driver/assembler.h"

namespace {

constexpr const char* TEMP_MACRO_TEMPLATE = "mcXXXXXX";

// Made with the first definition stored, so that a run without macros has
// no temporary file to leave behind, whatever ends it.
void create_temp_macro_file(Assembler& as) {
  MacroState& m = as.macro;
  if (as.options.temp_macro_name.empty()) {
    std::string name;
    m.temp_file = as.host.create_unique_file(TEMP_MACRO_TEMPLATE, name);
    if (!m.temp_file) fatal_io_error(std::string("unable to open temp macro library : ") + TEMP_MACRO_TEMPLATE);
    as.options.temp_macro_name = name;
  } else {
    m.temp_file = as.host.create_file(as.options.temp_macro_name);
  }
  if (!m.temp_file) fatal_io_error("unable to open temp macro library : " + as.options.temp_macro_name);
  m.temp_created = true;
  as.host.remove_on_signal(as.options.temp_macro_name, true);
}

}  // namespace

void begin_macro_pass(Assembler& as) {
  MacroState& m = as.macro;
  m.macro_depth = -1;
  m.levels.clear();
  m.unwinding = false;
  begin_library_pass(as.library);
  m.invocation_count = 0;
  m.current_invocation = 0;
  as.symbols.operation_table.remove_if(
      [](const Operation* op) { return op->entry_kind == ENTRY_MACRO || op->entry_kind == ENTRY_LIBRARY_MACRO; });
  open_temp_macro_file(as);
}

void open_temp_macro_file(Assembler& as) {
  MacroState& m = as.macro;
  m.temp_contents.clear();
  m.stored_lines.clear();
  m.stored_paths.clear();
  // Pass 2 starts from an empty file; the file is ours, so emptying it in
  // place is the same as deleting and recreating it. A pass 1 that stored
  // nothing made none.
  if (m.temp_file && !m.temp_file->truncate()) {
    fatal_io_error("unable to open temp macro library : " + as.options.temp_macro_name);
  }
}

void remove_temp_macro_file(Assembler& as) {
  MacroState& m = as.macro;
  if (m.temp_file) {
    m.temp_file->close();
    m.temp_file.reset();
  }
  if (m.temp_created) {
    as.host.remove_file(as.options.temp_macro_name);
    as.host.remove_on_signal(as.options.temp_macro_name, false);
    m.temp_created = false;
  }
}

uint64_t temp_macro_end(const Assembler& as) { return as.macro.temp_contents.size(); }

void write_temp_macro_text(Assembler& as, std::string_view text, const std::string* path, uint32_t line) {
  MacroState& m = as.macro;
  StoredLine origin{m.temp_contents.size(), StoredLine::NO_PATH, line};
  if (path) {
    if (m.stored_paths.empty() || m.stored_paths.back() != *path) m.stored_paths.push_back(*path);
    origin.path_index = static_cast<uint32_t>(m.stored_paths.size() - 1);
  }
  // Consecutive pieces the assembler made need one entry.
  if (path || m.stored_lines.empty() || m.stored_lines.back().path_index != StoredLine::NO_PATH) {
    m.stored_lines.push_back(origin);
  }
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  if (!m.temp_file) create_temp_macro_file(as);
  if (!m.temp_file->write(out)) fatal_io_error("cannot write to temporary macro file");
  m.temp_contents += out;
}

std::optional<std::pair<std::string, uint32_t>> stored_line_origin(const MacroState& m, uint64_t end) {
  if (end == 0) return std::nullopt;
  auto after = std::upper_bound(m.stored_lines.begin(), m.stored_lines.end(), end - 1,
                                [](uint64_t position, const StoredLine& s) { return position < s.position; });
  if (after == m.stored_lines.begin()) return std::nullopt;
  const StoredLine& s = *(after - 1);
  if (s.path_index == StoredLine::NO_PATH) return std::nullopt;
  return std::make_pair(m.stored_paths[s.path_index], s.line);
}
