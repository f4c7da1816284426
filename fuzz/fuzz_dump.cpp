// Fuzz target: any bytes as an object file and as a ROM image, through
// every view of tavdump and its source writer, as the program runs them on
// a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dump/dump.h"
#include "fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::vector<std::string>> runs = {
      {"tavdump", "-a", "f"}, {"tavdump", "-d", "--source", "f"}, {"tavdump", "--rom", "-a", "f"}};
  for (const std::vector<std::string>& args : runs) {
    FakeHost host;
    host.files["f"] = std::string(reinterpret_cast<const char*>(data), size);
    std::string errors;
    run_dump(args, host, errors);
  }
  return 0;
}
