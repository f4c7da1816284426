// Fuzz target: any text as the linker script of a link of two fixed
// objects (code, data, .bss, a named and a fixed section, a .label, calls
// between them), with every output the linker writes. The objects are
// assembled once, by the assembler, on the in-memory host; the script may
// INCLUDE itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fake_host.h"
#include "link/run.h"

namespace {

struct Objects {
  std::string m1, m2;
};

const Objects& fixed_objects() {
  static const Objects objects = [] {
    FakeHost host;
    host.files["m1.asm"] =
        " .global start\n .ref putc, count\n .text\nstart MOV #msg,R12\n CALL #putc\n INC &count\n JMP start\n"
        " .data\nmsg .string \"hi\"\n .byte 0\n .sect \"consts\"\n .word 1,2\n .label image\n .word image\n";
    host.files["m2.asm"] =
        " .global putc, count\n .text\nputc MOV.B R15,&0100h\n ADD #1,count\n RET\n .bss count,2\n"
        "buf .usect \"buffers\",16\n .sect \"vectors\",0FFFEh\n .word putc\n";
    run_assembler({"tavasm", "m1.asm", "-q", "--s"}, host);
    run_assembler({"tavasm", "m2.asm", "-q", "--s"}, host);
    return Objects{host.files["m1.obj"], host.files["m2.obj"]};
  }();
  return objects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeHost host;
  host.files["m1.obj"] = fixed_objects().m1;
  host.files["m2.obj"] = fixed_objects().m2;
  host.files["t.ld"] = std::string(reinterpret_cast<const char*>(data), size);
  run_link({"tavlink", "m1.obj", "m2.obj", "-T", "t.ld", "-Map", "a.map", "--ihex", "a.hex", "--srec", "a.s19",
            "--binary", "a.bin", "--rom", "a.txt", "--print-memory-usage", "--defsym", "base=ADDR(.text)+2"},
           host);
  return 0;
}
