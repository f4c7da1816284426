/*
 * Escapes a name in one pass, tracking the current run of backslashes.
 */
#include "base/make_rules.h"

std::string make_escaped(const std::string& name) {
  std::string out;
  size_t backslashes = 0;
  for (char c : name) {
    if (c == ' ' || c == '\t') {
      // The run is already copied: one backslash before a blank becomes three.
      out.append(backslashes + 1, '\\');
    } else if (c == '#') {
      out += '\\';
    } else if (c == '$') {
      out += '$';
    }
    backslashes = c == '\\' ? backslashes + 1 : 0;
    out += c;
  }
  return out;
}
