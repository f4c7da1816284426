// Runs tavlink in-process on a FakeHost. Modules are assembled by the
// assembler on hosts of their own (with --s, so their bytes do not depend
// on the clock) and their objects put here; a test then links them and
// reads the executable back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "coff/object_file.h"
#include "fake_host.h"

struct LinkFixture {
  FakeHost host;
  int status = -1;

  /// Assembles `source` and stores its object as `name`; the assembly must succeed.
  void add_module(const std::string& name, const std::string& source);
  /// Links with these arguments (the program name is added).
  int link(std::vector<std::string> args);
  const std::string& errors() const { return host.error_output; }
  std::string file(const std::string& name) const;
  /// The named object file read back; an empty record after a test failure.
  ObjectFile object(const std::string& name = "a.out") const;
};

/// The object of `source` as the assembler writes it (with --s).
std::string assemble_object(const std::string& source);

/// An "ar" archive of these members, as `ar rc` writes it.
std::string make_archive(const std::vector<std::pair<std::string, std::string>>& members);

/// The section of this name, or null.
const ObjectSection* find_section(const ObjectFile& f, const std::string& name);

/// "hh hh ...": bytes in hexadecimal.
std::string hex(const std::string& bytes);

/// "name run load size" of each section of an executable, one a line,
/// " bss" after an uninitialized one.
std::string sections_of(const ObjectFile& f);
/// The value of the symbol of this name (a test failure when there is none).
uint32_t symbol_value(const ObjectFile& f, const std::string& name);
bool has_symbol(const ObjectFile& f, const std::string& name);
