// Fuzz target: any bytes as the assembly source. The whole run goes
// in-process on the in-memory host with every output asked for, so the
// listing, cross-reference, error file, object writer, ROM image and tester
// file all see what the statement loop made of the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeHost host;
  host.files["t.asm"] = std::string(reinterpret_cast<const char*>(data), size);
  run_bounded({"tavasm", "t.asm", "t.obj", "t.lst", "t.rom", "t.tst", "t.err", "-xz", "--t", "--f", "-tmac.tmp",
               "--deps", "t.d", "--diagnostics=gnu"},
              host);
  return 0;
}
