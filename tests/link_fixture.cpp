/*
 * Assembles sources in a throwaway in-memory host, links them in the fixture's own host and parses
 * the result for tests to query. Objects pass between the hosts as byte strings, so modules must
 * be added before the link that names them.
 */
#include "link_fixture.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "base/format.h"
#include "coff/reader.h"
#include "link/run.h"

std::string assemble_object(const std::string& source) {
  AsmFixture f;
  EXPECT_EQ(0, f.assemble(source, {"--s"})) << f.console();
  return f.file("t.obj");
}

void LinkFixture::add_module(const std::string& name, const std::string& source) {
  host.files[name] = assemble_object(source);
}

int LinkFixture::link(std::vector<std::string> args) {
  args.insert(args.begin(), "tavlink");
  status = run_link(args, host);
  return status;
}

std::string LinkFixture::file(const std::string& name) const {
  auto it = host.files.find(name);
  return it == host.files.end() ? std::string() : it->second;
}

ObjectFile LinkFixture::object(const std::string& name) const {
  ObjectFile f;
  std::string error;
  if (!host.has(name)) {
    ADD_FAILURE() << "no file " << name;
    return {};
  }
  // Reading fills f before the check looks at it; if either fails, the caller gets an empty
  // object, not a half-filled one.
  if (!read_object_file(file(name), f, error) || !check_object_file(f, error)) {
    ADD_FAILURE() << name << ": " << error;
    return {};
  }
  return f;
}

std::string make_archive(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "!<arch>\n";
  for (const auto& [name, body] : members) {
    // The widths add up to 58, and the two closing characters make a 60-byte header; a name over
    // 15 characters would widen it.
    out += strprintf("%-16s%-12s%-6s%-6s%-8s%-10zu`\n", (name + "/").c_str(), "0", "0", "0", "644", body.size());
    out += body;
    // Keeps the next header on an even offset. The size field leaves the pad out: a 5-byte body
    // records 5 but takes 6.
    if (body.size() % 2) out += '\n';
  }
  return out;
}

const ObjectSection* find_section(const ObjectFile& f, const std::string& name) {
  for (const ObjectSection& s : f.sections) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::string hex(const std::string& bytes) {
  std::string out;
  // Without the cast, a negative char such as FF would print as FFFFFFFF.
  for (char c : bytes) out += strprintf(out.empty() ? "%02X" : " %02X", static_cast<uint8_t>(c));
  return out;
}

std::string sections_of(const ObjectFile& f) {
  std::string out;
  for (const ObjectSection& s : f.sections) {
    out += strprintf("%s %04X %04X %u%s\n", s.name.c_str(), s.vaddr, s.paddr, s.size,
                     (s.flags & SECTION_FLAG_BSS) ? " bss" : "");
  }
  return out;
}

// The first match wins; since 0 can be a real value, a missing name also fails the test.
uint32_t symbol_value(const ObjectFile& f, const std::string& name) {
  for (const ObjectSymbol& s : f.symbols) {
    if (s.name == name) return s.value;
  }
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

bool has_symbol(const ObjectFile& f, const std::string& name) {
  for (const ObjectSymbol& s : f.symbols) {
    if (s.name == name) return true;
  }
  return false;
}
