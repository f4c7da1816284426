// Each header field is checked before it is used, and a member's size
// against the bytes left, so no header can move the reading backwards or
// past the end.
#include "link/archive.h"

#include "base/format.h"

namespace {

constexpr std::string_view ARCHIVE_MAGIC = "!<arch>\n";
constexpr size_t HEADER_SIZE = 60;
constexpr size_t NAME_FIELD = 16;
constexpr size_t SIZE_AT = 48, SIZE_FIELD = 10;
constexpr size_t END_AT = 58;  ///< "`\n"

// A decimal field padded with blanks; false when it holds no number.
bool decimal_field(std::string_view field, size_t& value) {
  // Blanks may stand on either side of the digits but not between them: "12 34" stops at the 3 and
  // fails the end check, and an all-blank field fails for having no digits.
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  size_t digits = 0;
  value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i, ++digits) {
    // Below this bound, ten times the value plus a digit of up to 9 still fits in size_t.
    if (value > (SIZE_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<size_t>(field[i] - '0');
  }
  while (i < field.size() && field[i] == ' ') ++i;
  return digits > 0 && i == field.size();
}

std::string trimmed(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

bool is_index(const std::string& name) {
  return name == "/" || name == "/SYM64/" || name == "__.SYMDEF" || name == "__.SYMDEF SORTED";
}

// A name from the "//" table: up to "/\n" or "\n".
bool long_name(std::string_view table, size_t offset, std::string& name) {
  // An empty table refuses every offset, which covers a long name used before any "//" member.
  if (offset >= table.size()) return false;
  size_t end = table.find('\n', offset);
  if (end == std::string_view::npos) end = table.size();
  std::string_view n = table.substr(offset, end - offset);
  if (!n.empty() && n.back() == '/') n.remove_suffix(1);
  name = std::string(n);
  return true;
}

}  // namespace

bool is_archive(std::string_view bytes) { return bytes.substr(0, ARCHIVE_MAGIC.size()) == ARCHIVE_MAGIC; }

// Walks the members from header to header. On failure `members` keeps those read before the bad
// one; `error` is written only then.
bool read_archive(std::string_view bytes, std::vector<ArchiveMember>& members, std::string& error) {
  members.clear();
  if (!is_archive(bytes)) {
    error = "not an archive";
    return false;
  }
  std::string_view names;  // the "//" table, when there is one
  size_t at = ARCHIVE_MAGIC.size();
  while (at < bytes.size()) {
    if (bytes.size() - at < HEADER_SIZE) {
      error = strprintf("member header at %zu truncated", at);
      return false;
    }
    std::string_view header = bytes.substr(at, HEADER_SIZE);
    size_t size = 0;
    if (header.substr(END_AT, 2) != "`\n" || !decimal_field(header.substr(SIZE_AT, SIZE_FIELD), size)) {
      error = strprintf("bad member header at %zu", at);
      return false;
    }
    at += HEADER_SIZE;
    // Compared by subtraction, since at + size could wrap; `at` is within the bytes here because a
    // whole header was just read.
    if (size > bytes.size() - at) {
      error = strprintf("member at %zu: %zu bytes run past the end of the archive", at - HEADER_SIZE, size);
      return false;
    }
    std::string_view data = bytes.substr(at, size);
    // Members start at even offsets, so an odd size is followed by a pad byte: 5 bytes move `at`
    // by 6. If the last pad is absent, `at` ends one past the end and the loop stops.
    at += size + (size & 1);
    std::string name = trimmed(header.substr(0, NAME_FIELD));
    if (name == "//") {
      names = data;
      continue;
    }
    if (is_index(name)) continue;
    size_t number = 0;
    if (name.size() > 1 && name[0] == '/' && decimal_field(std::string_view(name).substr(1), number)) {
      if (!long_name(names, number, name)) {
        error = strprintf("member name /%zu is not in the name table", number);
        return false;
      }
    } else if (name.rfind("#1/", 0) == 0 && decimal_field(std::string_view(name).substr(3), number)) {
      // In the "#1/" form the name is stored ahead of the contents and counted in the size:
      // "#1/20" with size 100 leaves 80 bytes of data.
      if (number > data.size()) {
        error = strprintf("member name of %zu bytes runs past its member", number);
        return false;
      }
      name = std::string(data.substr(0, number));
      // The stored name may be padded with NULs, so it is cut at the first; with none, find gives
      // npos and the whole name stays.
      name = name.substr(0, name.find('\0'));
      data.remove_prefix(number);
    } else if (!name.empty() && name.back() == '/') {
      // The slash only marks the end of a short name, as in "a.o/".
      name.pop_back();
    }
    members.push_back({std::move(name), data});
  }
  return true;
}
