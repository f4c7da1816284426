// The source reader: lines of at most 200 characters from the top of the
// input stack, copy and include files, and the include search path.
#include "source/reader.h"

#include "base/fatal.h"
#include "base/fatal.h"
#include "base/paths.h"
#include "base/paths.h"
#include "driver/assembler.h"
#include "driver/statement_record.h"
#include "source/subst.h"

namespace {

constexpr size_t READ_LIMIT = MAX_LINE + 1;

// The file opened at `path`, the name diagnostics and the dependency file use.
std::unique_ptr<InputStream> opened(Assembler& as, std::string path, std::string&& data) {
  as.source.opened_files.add(path);
  as.source.found_path = std::move(path);
  return std::make_unique<InputStream>(std::move(data));
}

}  // namespace

namespace {

[[gnu::noinline]] void read_any_source_line(Assembler& as) {
  SourceState& src = as.source;
  std::string& storage = src.line_storage;
  if (!src.input.has_main() || !src.input.top().stream->read_line(src.line, storage, READ_LIMIT)) {
    // A source cut short by a failed read must not pass for a complete one.
    if (src.input.has_main() && src.input.top().stream->read_short()) {
      throw FatalError{"\n>> cannot read source file : " + as.options.source_name + "\n"};
    }
    src.line = "\n";
    as.pass.end_of_source = true;
    return;
  }
  as.pass.end_of_source = false;
  if (src.line.back() == '\n') return;
  // Only a copy lacks its line feed.
  if (storage.size() < READ_LIMIT) {
    storage.push_back('\n');  // the file ended without a line feed
    src.line = storage;
    return;
  }
  report_message(as, MSG_W_LINE_TRUNCATED);
  for (;;) {
    int c = src.input.top().stream->read_char();
    if (c == InputStream::END || c == '\n') break;
  }
  storage.resize(MAX_LINE);
  storage.push_back('\n');
  src.line = storage;
}

}  // namespace

// The usual line, whole in the main source's window, is taken in few
// steps; any other is read in full.
void read_source_line(Assembler& as) {
  SourceState& src = as.source;
  if (src.input.has_main() && src.input.top().stream->read_window_line(src.line, READ_LIMIT)) {
    as.pass.end_of_source = false;
    return;
  }
  read_any_source_line(as);
}

void set_source_line(SourceState& src, std::string_view text) {
  src.line_storage.assign(text);
  src.line = src.line_storage;
}

namespace {

// A name in column 1 of the next line of the main source is most likely a
// label, looked up once that line's operation is known. The lookup's first
// read goes to memory when the source has many symbols; started now, it
// has the whole of this line's work to arrive in. A guess that is wrong
// (a name that is no label, a line not yet in the window) costs nothing
// but the load.
void prefetch_next_label(Assembler& as) {
  const InputFrame& top = as.source.input.top();
  if (top.kind != FRAME_MAIN || as.macro.macro_depth != -1) return;
  std::string_view next = top.stream->peek(MAX_NAME);
  auto at = [&](size_t i) { return static_cast<uint8_t>(next[i]); };
  // A name that starts with "$" is a local label or a built-in, not a symbol.
  if (next.empty() || char_class_table[at(0)] != CLASS_IDENT || next[0] == '$') return;
  size_t length = 1;
  while (length < next.size() && is_name_char(at(length))) ++length;
  prefetch_symbol(as, next.substr(0, length));
}

}  // namespace

void fetch_line(Assembler& as, bool leave_finished_files) {
  InputStack& input = as.source.input;
  read_source_line(as);
  while (as.pass.end_of_source && leave_finished_files && input.top().kind == FRAME_COPY) {
    input.pop();
    read_source_line(as);
  }
  if (as.pass.end_of_source) return;
  if (as.macro.macro_depth == -1) ++input.top().line;
  // Counted once the line has its number, so that the stop names it.
  if (as.limits.max_lines != 0 && ++as.limits.lines_read > as.limits.max_lines) {
    throw FatalError{"\n>> run stopped : more than " + std::to_string(as.limits.max_lines) +
                     " source lines read\n"};
  }
  // The scanner starts the line afresh, with no substitution on it; an
  // expansion's line gets forced substitution, which marks the line as
  // substituted when a form was replaced, so that it is listed as such.
  reset_scanner(as);
  if (as.macro.macro_depth >= 0) expand_line(as);
  if (as.options.listing_enabled) as.listing.listing_due = true;
  prefetch_next_label(as);
}

void begin_source_pass(Assembler& as) {
  as.source.input.begin_pass(as.pass.pass_one ? std::string() : as.options.source_name,
                             !as.pass.pass_one && as.options.listing_enabled);
}

namespace {

// The run's own outputs change while it goes on (the error file grows, the
// macro file is rewritten, an earlier run's listing is replaced), so pass 2
// would read other text than pass 1: as input they count as missing,
// whatever name reaches them.
bool is_run_output(Assembler& as, const std::string& path) {
  std::optional<std::string> id = as.host.file_identity(path);
  if (!id) return false;
  for (const std::string* name : output_names(as.options)) {
    if (as.host.file_identity(*name) == id) return true;
  }
  return false;
}

std::optional<std::string> read_input_file(Assembler& as, const std::string& path) {
  if (is_run_output(as, path)) return std::nullopt;
  return as.host.read_file(path);
}

}  // namespace

std::unique_ptr<InputStream> open_main_source(Host& host, const std::string& name) {
  if (std::unique_ptr<HostFile> file = host.open_file(name)) {
    std::optional<uint64_t> size = file->seek_end() ? file->tell() : std::nullopt;
    if (size && file->seek(0)) return std::make_unique<InputStream>(std::move(file), *size);
  }
  std::optional<std::string> data = host.read_file(name);
  if (!data) return nullptr;
  return std::make_unique<InputStream>(std::move(*data));
}

std::unique_ptr<InputStream> open_on_search_path(Assembler& as, const std::string& name) {
  if (has_directory(name)) {
    if (auto data = read_input_file(as, name)) {
      as.source.found_dir = split_path(name).dir;
      return opened(as, name, std::move(*data));
    }
  }
  // The including file's directory takes the place of the source directory.
  const std::vector<std::string>& dirs = as.options.include_dirs;
  for (size_t i = 0; i < dirs.size(); ++i) {
    const std::string& dir = i == 0 ? as.source.input.top().directory : dirs[i];
    std::string path = join_path(dir, name);
    if (auto data = read_input_file(as, path)) {
      as.source.found_dir = dir;
      return opened(as, std::move(path), std::move(*data));
    }
  }
  return nullptr;
}

// file name = '"' text '"' | text up to a blank or the end of the statement.
// A plain text that names a substitution symbol is read again from the
// symbol's string, which may hold either form.
bool read_file_name(Assembler& as) {
  ScanState& s = as.scan;
  for (;;) {
    skip_blanks(as);
    if (s.current_char == '"' && s.char_class == CLASS_OTHER) {
      next_token(as);
      if (s.token_string.empty()) {
        report_message(as, MSG_FILENAME_MISSING);
        return false;
      }
      as.source.file_name_text = s.token_string;
      return true;
    }
    std::string& name = as.source.file_name_text;
    name.clear();
    int start = s.scan_pos;
    while (s.char_class != CLASS_BLANK && s.char_class != CLASS_END) {
      name.push_back(static_cast<char>(s.current_char));
      next_char(as);
    }
    if (name.empty() || !substitute_file_name(as, name, start)) return true;
    next_char(as);
  }
}

// .COPY and .INCLUDE: the named file's lines are read next, then the rest
// of the including file. Included lines are not listed.
void directive_copy(Assembler& as, Statement& st) {
  InputStack& input = as.source.input;
  if (as.cond.loop_depth != -1 || as.macro.macro_depth != -1) {
    report_message(as, MSG_NO_INCLUDE_COPY_FILES_IN_MACRO_OR_LOOP_BLOCKS);
    return;
  }
  if (input.copy_depth() >= MAX_COPY_DEPTH) {
    report_message(as, MSG_MAXIMUM_NUMBER_OF_COPY_FILES_EXCEEDED);
    return;
  }
  if (!read_file_name(as)) return;
  std::unique_ptr<InputStream> stream = open_on_search_path(as, as.source.file_name_text);
  if (!stream) {
    report_message_about(as, MSG_COPY_FILE_OPEN_ERROR, "file " + as.source.file_name_text);
    return;
  }
  list_statement(as, st);
  InputFrame frame;
  frame.kind = FRAME_COPY;
  frame.stream = std::move(stream);
  frame.file_name = as.source.file_name_text;
  frame.path = as.source.found_path;
  frame.directory = as.source.found_dir;
  frame.file_letter = input.take_file_letter();
  frame.list_source = input.top().list_source && st.variant != COPY_UNLISTED;
  input.push(std::move(frame));
}
