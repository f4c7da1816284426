// Fuzz target: any bytes as a macro library archive. The source opens it
// with .mlib and then calls each member name the archive's headers carry
// (walked loosely here, so names from damaged headers are called too), with
// and without arguments, so the library reader and the macro expander both
// see the bytes.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "bounded_run.h"
#include "fake_host.h"

namespace {

// Member names from 60-byte headers after the 8-byte magic, up to the first
// '.' or '/' or blank; at most 16 of them.
std::set<std::string> member_names(const std::string& a) {
  std::set<std::string> names;
  size_t at = 8;
  while (at + 60 <= a.size() && names.size() < 16) {
    std::string name;
    for (size_t i = 0; i < 16; ++i) {
      char c = a[at + i];
      if (c == '.' || c == '/' || c == ' ' || c == '\n' || c == '\r' || c == '\0' || c == ';') break;
      name += c;
    }
    if (!name.empty()) names.insert(name);
    size_t len = 0;
    for (size_t i = 48; i < 58 && a[at + i] >= '0' && a[at + i] <= '9'; ++i) len = len * 10 + (a[at + i] - '0');
    if (len > a.size()) break;
    at += 60 + len + (len & 1);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeHost host;
  std::string archive(reinterpret_cast<const char*>(data), size);
  std::string source = " .mlib lib.a\n";
  for (const std::string& name : member_names(archive)) {
    source += " " + name + "\n";
    source += " " + name + " 1,R5,\"ab\"\n";
    source += "L_" + name + ": " + name + " #2\n";
  }
  source += " .mlib lib.a\n .end\n";
  host.files["lib.a"] = std::move(archive);
  host.files["t.asm"] = source;
  run_bounded({"tavasm", "t.asm", "t.obj", "t.lst", "-x", "--f", "-tmac.tmp"}, host);
  return 0;
}
