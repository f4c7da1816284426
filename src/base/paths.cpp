#include "base/paths.h"

namespace {

// Where the base name starts: after the last "\", else the last "/", else the last ":".
size_t base_start(std::string_view name) {
  for (char sep : {'\\', '/', ':'}) {
    size_t at = name.rfind(sep);
    if (at != std::string_view::npos) return at + 1;
  }
  return 0;
}

// The position of the "." that starts the extension, or npos. A "." that a
// "\" or "/" follows belongs to a directory name.
size_t extension_dot(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return dot;
  if (name.find_first_of("\\/", dot) != std::string_view::npos) return std::string_view::npos;
  return dot;
}

}  // namespace

SplitPath split_path(std::string_view name) {
  SplitPath out;
  size_t start = base_start(name);
  out.dir = std::string(name.substr(0, start));
  std::string_view rest = name.substr(start);
  size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    out.base = std::string(rest);
  } else {
    out.base = std::string(rest.substr(0, dot));
    out.ext = std::string(rest.substr(dot + 1));
  }
  return out;
}

std::string join_path(std::string_view dir, std::string_view name, std::string_view ext) {
  std::string out(dir);
  if (!out.empty() && out.back() != '\\' && out.back() != '/' && out.back() != ':') out += '/';
  out += name;
  if (!ext.empty()) {
    if (ext.front() != '.') out += '.';
    out += ext;
  }
  return out;
}

bool has_directory(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

void strip_extension(std::string& name) {
  size_t dot = extension_dot(name);
  if (dot != std::string::npos) name.erase(dot);
}

void set_extension(std::string& name, std::string_view ext, bool force) {
  size_t dot = extension_dot(name);
  if (dot != std::string::npos) {
    if (force) name.replace(dot + 1, std::string::npos, ext);
    return;
  }
  if (ext.empty() || ext.front() != '.') name += '.';
  name += ext;
}
