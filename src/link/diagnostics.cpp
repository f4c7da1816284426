/*
 * Collects a link's messages in the order reported and formats them as lines. The error count is
 * kept beside the list, so warnings can be told from failure without a search.
 */
#include "link/diagnostics.h"

#include "base/format.h"

void LinkDiagnostics::error(std::string location, std::string text) {
  list.push_back({DIAG_ERROR, std::move(location), std::move(text)});
  ++errors;
}

void LinkDiagnostics::warning(std::string location, std::string text) {
  list.push_back({DIAG_WARNING, std::move(location), std::move(text)});
}

void LinkDiagnostics::append(const LinkDiagnostics& other) {
  list.insert(list.end(), other.list.begin(), other.list.end());
  // The count must follow the entries, or errors taken over would not be counted.
  errors += other.errors;
}

std::string format_diagnostic(const LinkDiagnostic& d, bool gnu) {
  const char* severity = d.severity == DIAG_ERROR ? "error" : "warning";
  // Without a location both styles give the same line.
  if (d.location.empty()) return strprintf("tavlink: %s: %s\n", severity, d.text.c_str());
  if (gnu) return strprintf("%s: %s: %s\n", d.location.c_str(), severity, d.text.c_str());
  return strprintf("tavlink: %s: %s: %s\n", severity, d.location.c_str(), d.text.c_str());
}

std::string section_place(const std::string& object, const std::string& section, uint32_t offset) {
  return strprintf("%s:(%s+0x%x)", object.c_str(), section.c_str(), offset);
}
