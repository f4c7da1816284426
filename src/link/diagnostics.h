// What a link reports: errors and warnings, each with the place it is
// about (a script position "t.ld:7:22", a place in an input section
// "m1.obj:(.data+0x2)", a file name, or none) and its text. Code that finds
// a problem adds it here and goes on where it can; the run prints them all
// on standard error and fails when there is an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum LinkSeverity : uint8_t { DIAG_ERROR, DIAG_WARNING };

struct LinkDiagnostic {
  LinkSeverity severity = DIAG_ERROR;
  std::string location;  ///< empty when the message is about no place
  std::string text;
  bool operator==(const LinkDiagnostic&) const = default;
};

struct LinkDiagnostics {
  std::vector<LinkDiagnostic> list;
  size_t errors = 0;

  void error(std::string location, std::string text);
  void warning(std::string location, std::string text);
  /// Takes over what another list holds, in order.
  void append(const LinkDiagnostics& other);
};

/// One line: "tavlink: error: LOCATION: TEXT", or with `gnu` the location
/// first, "LOCATION: error: TEXT", as editors and build logs read it.
std::string format_diagnostic(const LinkDiagnostic& d, bool gnu);

/// "OBJ:(SECTION+0xOFF)": a place in an input section.
std::string section_place(const std::string& object, const std::string& section, uint32_t offset);
