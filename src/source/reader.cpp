// The source reader: lines of at most 200 characters from the current
// input, the copy-file stack, and the include search path.
#include "source/reader.h"

#include "driver/assembler.h"
#include "driver/directives.h"
#include "driver/paths.h"

namespace {

// Reads up to `limit` characters, stopping after a line feed; false when
// the input was already at its end.
bool read_text(InputStream& in, std::string& out, size_t limit) {
  out.clear();
  while (out.size() < limit) {
    int c = in.read_char();
    if (c == InputStream::END) break;
    out.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !out.empty();
}

constexpr size_t READ_LIMIT = MAX_LINE + 1;

}  // namespace

void read_source_line(Assembler& as) {
  SourceState& src = as.source;
  std::string& line = src.line_buffer;
  if (!src.input_stream || !read_text(*src.input_stream, line, READ_LIMIT)) {
    line.assign(1, '\n');
    as.pass.end_of_source = true;
    return;
  }
  as.pass.end_of_source = false;
  if (line.back() == '\n') return;
  if (line.size() < READ_LIMIT) {
    line.push_back('\n');  // the file ended without a line feed
    return;
  }
  report_message(as, MSG_W_LINE_TRUNCATED);
  for (;;) {
    int c = src.input_stream->read_char();
    if (c == InputStream::END || c == '\n') break;
  }
  line.resize(MAX_LINE);
  line.push_back('\n');
}

void fetch_line(Assembler& as) {
  read_source_line(as);
  while (as.pass.end_of_source && !as.source.copy_stack.empty()) {
    pop_copy_file(as);
    read_source_line(as);
  }
  if (as.pass.end_of_source) return;
  reset_scanner(as);
  if (as.options.listing_enabled) {
    as.stmt.listing_due = true;
    as.stmt.listing_form = FORM_PLAIN;
  }
  if (as.macro.macro_depth == -1) ++as.source.current_line;
}

void push_copy_file(Assembler& as) {
  SourceState& src = as.source;
  CopySlot& slot = src.copy_stack.emplace_back();
  slot.input = src.input_stream;
  slot.owned = std::move(src.copy_stream);
  slot.file_name = src.current_file_name;
  slot.directory = as.options.include_dirs[0];
  slot.line = src.current_line;
  slot.list_source = src.list_source;
  slot.file_letter = src.current_file_letter;
}

bool pop_copy_file(Assembler& as) {
  SourceState& src = as.source;
  if (src.copy_stack.empty()) return false;
  CopySlot& slot = src.copy_stack.back();
  src.copy_stream = std::move(slot.owned);
  src.input_stream = slot.input;
  src.current_file_name = std::move(slot.file_name);
  as.options.include_dirs[0] = std::move(slot.directory);
  src.current_line = slot.line;
  src.list_source = slot.list_source;
  src.current_file_letter = slot.file_letter;
  src.copy_stack.pop_back();
  return true;
}

void close_copy_files(Assembler& as) {
  while (pop_copy_file(as)) {
  }
}

std::unique_ptr<InputStream> open_on_search_path(Assembler& as, const std::string& name) {
  if (has_directory(name)) {
    if (auto data = as.host.read_file(name)) {
      as.source.found_dir = split_path(name).dir;
      return std::make_unique<InputStream>(std::move(*data));
    }
  }
  for (const std::string& dir : as.options.include_dirs) {
    if (auto data = as.host.read_file(join_path(dir, name))) {
      as.source.found_dir = dir;
      return std::make_unique<InputStream>(std::move(*data));
    }
  }
  return nullptr;
}

bool read_file_name(Assembler& as) {
  ScanState& s = as.scan;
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
  while (s.char_class != CLASS_BLANK && s.char_class != CLASS_END) {
    name.push_back(static_cast<char>(s.current_char));
    next_char(as);
  }
  return true;
}

// .COPY and .INCLUDE: the named file's lines are read next, then the rest
// of the including file. Included lines are not listed.
void directive_copy(Assembler& as) {
  if (as.cond.loop_depth != -1 || as.macro.macro_depth != -1) {
    report_message(as, MSG_NO_INCLUDE_COPY_FILES_IN_MACRO_OR_LOOP_BLOCKS);
    return;
  }
  if (as.source.copy_stack.size() >= MAX_COPY_DEPTH) {
    report_message(as, MSG_MAXIMUM_NUMBER_OF_COPY_FILES_EXCEEDED);
    return;
  }
  if (!read_file_name(as)) return;
  std::unique_ptr<InputStream> stream = open_on_search_path(as, as.source.file_name_text);
  if (!stream) {
    report_message(as, MSG_COPY_FILE_OPEN_ERROR);
    return;
  }
  push_copy_file(as);
  SourceState& src = as.source;
  if (!as.pass.pass_one && (src.list_source || as.listing.list_all) && as.stmt.listing_due) {
    print_listing_line(as, true, as.stmt.listing_form);
    as.stmt.listing_due = false;
  }
  if (directive_variant(as) == COPY_UNLISTED) src.list_source = false;
  src.copy_stream = std::move(stream);
  src.input_stream = src.copy_stream.get();
  src.current_line = 0;
  src.current_file_letter = src.next_file_letter;
  if (src.next_file_letter != '+') src.next_file_letter = src.next_file_letter == 'Z' ? '+' : src.next_file_letter + 1;
  as.options.include_dirs[0] = src.found_dir;
  src.current_file_name = src.file_name_text;
}
