/*
 * Gives tests a text form of an object file to compare, and a round trip that writes an object out
 * as source and assembles it again. The two functions share no state and work on bytes in memory.
 * A caller passes the old bytes to reassembled, then compares the essentials of both objects.
 */
#include "object_compare.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "asm_fixture.h"
#include "coff/reader.h"
#include "coff_reader.h"
#include "dump/source_writer.h"

std::string object_essentials(const std::string& bytes) {
  CoffFile f;
  std::string error;
  if (!read_coff(bytes, f, error)) return "unreadable: " + error;
  std::string out;
  char buf[128];
  for (const CoffFile::Section& s : f.sections) {
    std::snprintf(buf, sizeof buf, "section %s at %04X, %u bytes, flags %04X\n", s.name.c_str(), s.vaddr, s.size,
                  s.flags);
    out += buf;
    for (size_t i = 0; i < s.data.size(); ++i) {
      // A row ends after 16 bytes or at the last byte, so 18 bytes print as rows of 16 and 2.
      std::snprintf(buf, sizeof buf, "%02X%s", static_cast<unsigned char>(s.data[i]),
                    i % 16 == 15 || i + 1 == s.data.size() ? "\n" : " ");
      out += buf;
    }
    for (const CoffFile::Reloc& r : s.relocs) {
      // 0xFFFF is no table index but marks a relocation against the section itself. Other indexes
      // are checked before use, so a bad one prints "?".
      std::string target = r.symndx == 0xFFFF              ? s.name
                           : r.symndx < f.symbols.size() ? f.symbols[r.symndx].name
                                                          : "?";
      std::snprintf(buf, sizeof buf, "  relocation %04X type %02X %s\n", r.vaddr, r.type, target.c_str());
      out += buf;
    }
  }
  // What the file exports and imports, in any order: external symbols and
  // global load addresses with their section and value.
  std::vector<std::string> externals;
  // Auxiliary entries occupy table slots of their own: a symbol at 4 with numaux 1 is followed by
  // the next at 6.
  for (size_t i = 0; i < f.symbols.size(); i += 1 + f.symbols[i].numaux) {
    const CoffFile::Symbol& s = f.symbols[i];
    if (s.sclass != 2 && s.sclass != 21) continue;  // C_EXT, C_GLOBAL_LOAD_LABEL
    std::snprintf(buf, sizeof buf, "  class %u section %d value %08X ", s.sclass, s.scnum, s.value);
    externals.push_back("symbol " + s.name + buf + "\n");
  }
  std::sort(externals.begin(), externals.end());
  for (const std::string& e : externals) out += e;
  return out;
}

std::string reassembled(const std::string& object, std::string* source, std::string* log) {
  ObjectFile file;
  std::string error;
  if (!read_object_file(object, file, error)) {
    if (log) *log = error;
    return "";
  }
  std::vector<std::string> unwritten;
  std::string text = write_source(file, "t.obj", unwritten);
  if (source) *source = text;
  // A partial source would assemble to a different object, so it stops here, though *source
  // already holds the text.
  if (!unwritten.empty()) {
    if (log) {
      log->clear();
      for (const std::string& u : unwritten) *log += "not written: " + u + "\n";
    }
    return "";
  }
  AsmFixture f;
  f.host.files["r.asm"] = text;
  int status = f.run({"r.asm", "r.obj"});
  if (log) *log = f.console();
  // Warnings can leave the status 0, so the message list must be empty too.
  return status == 0 && f.messages().empty() ? f.file("r.obj") : "";
}
