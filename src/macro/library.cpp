// Macro libraries. The archive is read whole when .mlib names it; member
// headers are checked field by field and member data is read by the bytes
// it really holds, so no size field can move the reading backwards or past
// the member.
#include "macro/library.h"

#include "driver/assembler.h"
#include "macro/macros.h"

namespace {

constexpr std::string_view ARCHIVE_MAGIC = "!<arch>\n";
constexpr size_t MEMBER_HEADER = 60;
constexpr size_t NAME_FIELD = 16;
constexpr size_t SIZE_OFFSET = 48;
constexpr size_t SIZE_FIELD = 10;
constexpr size_t LINE_LIMIT = 200;

struct MemberHeader {
  std::string name;  ///< up to the first "/" or byte 15
  uint64_t size = 0;
};

enum class HeaderRead { OK, END, NOT_ARCHIVE, BAD_SIZE };

// The size field as "%ld" reads it: blanks, an optional sign, digits. A
// negative size or none at all cannot be a member.
bool parse_size(std::string_view field, uint64_t& size) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  if (i < field.size() && field[i] == '+') ++i;
  size_t digits = 0;
  size = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i, ++digits) size = size * 10 + (field[i] - '0');
  return digits > 0;
}

HeaderRead read_header(const std::string& archive, uint64_t at, MemberHeader& h) {
  if (at > archive.size() || archive.size() - at < MEMBER_HEADER) return HeaderRead::END;
  std::string_view header(archive.data() + at, MEMBER_HEADER);
  if (header[58] != '`' || header[59] != '\n') return HeaderRead::NOT_ARCHIVE;
  std::string_view name = header.substr(0, NAME_FIELD - 1);
  h.name = std::string(name.substr(0, name.find('/')));
  return parse_size(header.substr(SIZE_OFFSET, SIZE_FIELD), h.size) ? HeaderRead::OK : HeaderRead::BAD_SIZE;
}

// The macro a member holds: its name before an extension that is exactly
// ".ASM" (case aside); empty for any other member.
std::string member_macro_name(std::string name) {
  fold_upper(name);
  size_t dot = name.find('.');
  if (dot == std::string::npos || name.compare(dot, std::string::npos, ".ASM") != 0) return {};
  return name.substr(0, dot);
}

/// Reads a member's data line by line, within the bytes the member holds.
class MemberReader {
 public:
  MemberReader(const std::string& archive, uint64_t begin, uint64_t size)
      : data_(archive), pos_(begin), end_(std::min<uint64_t>(archive.size(), begin + size)) {}

  // A line ends at LF, CR LF or a lone CR; Ctrl-Z is dropped; 200
  // characters are kept of a longer line. False when the member is used up.
  bool next_line(std::string& line) {
    line.clear();
    if (pos_ >= end_) return false;
    while (pos_ < end_) {
      char c = data_[pos_++];
      if (c == 26) continue;
      if (c == '\r') {
        if (pos_ < end_ && data_[pos_] == '\n') ++pos_;
        break;
      }
      if (c == '\n') break;
      if (line.size() < LINE_LIMIT) line.push_back(c);
    }
    line.push_back('\n');
    return true;
  }

 private:
  const std::string& data_;
  uint64_t pos_, end_;
};

// The fields of a member line, scanned in place of the current line.
LineFields scan_member_line(Assembler& as, const std::string& text) {
  set_source_line(as.source, text);
  reset_scanner(as);
  return read_line_fields(as);
}

// Reads the member up to its header line; false at a line that cannot
// come before it, or at the member's end.
bool find_member_header(Assembler& as, MemberReader& reader, const std::string& name, std::string& header) {
  std::string text;
  while (reader.next_line(text)) {
    LineFields line = scan_member_line(as, text);
    if (line.label.empty()) {
      if (!line.operation.empty()) return false;
      continue;
    }
    if (line.operation != ".MACRO" && line.operation != "$MACRO") return false;
    if (line.label != name) return false;
    header = macro_header_line(line.label, line.rest);
    return true;
  }
  return false;
}

// Copies the member's lines after the header, but those that begin with
// '!', and returns how many definitions were left open at the member's end.
// Each of those gets its .endm here: an expansion ends only at its .endm,
// and without one it would read on into whatever text the temporary macro
// file holds next, which for a definition made inside the expansion is that
// definition itself, over and over.
int copy_member_body(Assembler& as, MemberReader& reader, std::string& body) {
  int open = 1;  // the header's own definition
  bool closed = false;
  std::string line;
  while (reader.next_line(line)) {
    if (line[0] == '!') continue;
    body += line;
    const std::string op = scan_member_line(as, line).operation;
    if (op == ".MACRO" || op == "$MACRO") ++open;
    if ((op == ".ENDM" || op == "$ENDM") && open > 0 && --open == 0) closed = true;
  }
  body += macro_closing_lines(open);
  return closed ? 0 : open;
}

}  // namespace

void begin_library_pass(LibraryState& st) { st.archives.clear(); }

void load_library_index(Assembler& as, const std::string& name) {
  std::unique_ptr<InputStream> stream = open_on_search_path(as, name);
  if (!stream) {
    report_message_about(as, MSG_CANNOT_OPEN_LIBRARY, "file " + name);
    return;
  }
  auto archive = std::make_shared<const std::string>(stream->contents());
  if (archive->compare(0, ARCHIVE_MAGIC.size(), ARCHIVE_MAGIC) != 0) {
    report_message(as, MSG_LIBRARY_NOT_IN_ARCHIVE_FORMAT);
    return;
  }
  std::vector<std::shared_ptr<const std::string>>& archives = as.library.archives;
  int index = static_cast<int>(archives.size());
  archives.push_back(archive);
  uint64_t at = ARCHIVE_MAGIC.size();
  for (;;) {
    MemberHeader h;
    HeaderRead r = read_header(*archive, at, h);
    if (r == HeaderRead::END) return;
    if (r == HeaderRead::NOT_ARCHIVE) {
      report_message(as, MSG_LIBRARY_NOT_IN_ARCHIVE_FORMAT);
      return;
    }
    if (r == HeaderRead::BAD_SIZE) {
      report_message(as, MSG_BAD_MACRO_LIBRARY_FORMAT);
      return;
    }
    std::string macro = member_macro_name(h.name);
    if (!macro.empty()) {
      Operation* entry = new_operation(as.symbols, macro, ENTRY_LIBRARY_MACRO);
      entry->library = index;
      entry->macro_position = at;
      insert_operation(as.symbols, entry);
    }
    // Data padded to an even length; each step moves forward.
    at += MEMBER_HEADER + h.size + (h.size & 1);
  }
}

bool load_library_macro(Assembler& as, Operation& entry) {
  const auto& archives = as.library.archives;
  if (entry.library < 0 || static_cast<size_t>(entry.library) >= archives.size()) {
    report_message(as, MSG_BAD_MACRO_LIBRARY_FORMAT);
    return false;
  }
  const std::string& archive = *archives[static_cast<size_t>(entry.library)];
  MemberHeader h;
  HeaderRead r = read_header(archive, entry.macro_position, h);
  if (r == HeaderRead::NOT_ARCHIVE) report_message(as, MSG_LIBRARY_NOT_IN_ARCHIVE_FORMAT);
  if (r != HeaderRead::OK || member_macro_name(h.name) != entry.name) {
    report_message(as, MSG_BAD_MACRO_LIBRARY_FORMAT);
    return false;
  }
  // The member lines replace the call line for a moment; the call's
  // arguments are read already, and nothing is left to scan afterwards.
  std::string call_line(as.source.line);
  MemberReader reader(archive, entry.macro_position + MEMBER_HEADER, h.size);
  std::string header;
  bool found = find_member_header(as, reader, entry.name, header);
  std::string body;
  int open = found ? copy_member_body(as, reader, body) : 0;
  set_source_line(as.source, call_line);
  reset_scanner(as);
  end_scan(as.scan);
  if (!found) {
    report_message(as, MSG_BAD_MACRO_LIBRARY_FORMAT);
    return false;
  }
  entry.entry_kind = ENTRY_MACRO;
  entry.macro_position = temp_macro_end(as);
  write_temp_macro_text(as, header + "\n" + body);
  if (open > 0) report_message(as, MSG_MISSING_ENDM_DIRECTIVE);
  return true;
}

// .mlib "archive" | .mlib archive
void directive_mlib(Assembler& as, Statement&) {
  if (!read_file_name(as)) return;
  load_library_index(as, as.source.file_name_text);
}
