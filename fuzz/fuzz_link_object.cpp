// Fuzz target: any bytes as an object file, linked with a fixed object that
// calls into it and reads its data: once into an executable with every
// image and the map, once by the built-in layout with --gc-sections, once
// with -r. The fixed object is assembled once, by the assembler, on the
// in-memory host.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fake_host.h"
#include "link/run.h"

namespace {

const std::string& fixed_object() {
  static const std::string object = [] {
    FakeHost host;
    host.files["fixed.asm"] =
        " .global start, shared\n .ref entry, table\n .text\nstart CALL #entry\n MOV table,R5\n MOV #table+2,R6\n"
        " JMP start\n .data\nshared .word start, table\n .bss buf,4\n .sect \"vectors\",0FFFEh\n .word start\n";
    run_assembler({"tavasm", "fixed.asm", "-q", "--s"}, host);
    return host.files["fixed.obj"];
  }();
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::vector<std::string>> runs = {
      {"tavlink", "fixed.obj", "f.obj", "-Map", "a.map", "--ihex", "a.hex", "--srec", "a.s19", "--binary", "a.bin",
       "--rom", "a.txt", "--print-memory-usage"},
      {"tavlink", "f.obj", "fixed.obj", "--gc-sections", "--orphan-handling=warn", "--diagnostics=gnu"},
      {"tavlink", "-r", "fixed.obj", "f.obj", "-o", "r.obj"},
  };
  for (const std::vector<std::string>& args : runs) {
    FakeHost host;
    host.files["fixed.obj"] = fixed_object();
    host.files["f.obj"] = std::string(reinterpret_cast<const char*>(data), size);
    run_link(args, host);
  }
  return 0;
}
