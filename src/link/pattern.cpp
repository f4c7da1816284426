#include "link/pattern.h"

#include <string>

#include "link/inputs.h"

namespace {

// One set "[...]" at the start of `p` against `c`; `length` gets its
// length. A set without its "]" is no set: "[" matches itself.
bool set_matches(std::string_view p, char c, size_t& length) {
  size_t i = 1;
  bool negated = i < p.size() && (p[i] == '!' || p[i] == '^');
  if (negated) ++i;
  bool found = false;
  size_t first = i;
  for (; i < p.size() && (p[i] != ']' || i == first); ++i) {
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      found = found || (p[i] <= c && c <= p[i + 2]);
      i += 2;
    } else {
      found = found || p[i] == c;
    }
  }
  if (i >= p.size()) {
    length = 1;
    return c == '[';
  }
  length = i + 1;
  return found != negated;
}

std::string_view base_name(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool glob_match(std::string_view p, std::string_view t) {
  // The classic walk with one point to go back to: the last "*" and the
  // text position it stood for.
  size_t pi = 0, ti = 0, star = std::string_view::npos, star_t = 0;
  while (ti < t.size()) {
    size_t length = 1;
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      star_t = ti;
      continue;
    }
    if (pi < p.size() && (p[pi] == '?' || (p[pi] == '[' ? set_matches(p.substr(pi), t[ti], length) : p[pi] == t[ti]))) {
      pi += length;
      ++ti;
      continue;
    }
    if (star == std::string_view::npos) return false;
    pi = star + 1;
    ti = ++star_t;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool file_pattern_matches(std::string_view pattern, const InputObject& object) {
  if (object.member.empty()) return glob_match(pattern, object.path) || glob_match(pattern, base_name(object.path));
  std::string full = object.path + ":" + object.member;
  std::string base = std::string(base_name(object.path)) + ":" + object.member;
  return glob_match(pattern, full) || glob_match(pattern, base);
}
