// Fuzz target: any bytes as the object file that the ROM step reads back.
// The reader parses them into records, then the ROM writer reads the same
// bytes from the in-memory host and writes its image and section map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "coff/reader.h"
#include "fake_host.h"
#include "output/rom_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  ObjectFile file;
  std::string error;
  if (read_object_file(bytes, file, error)) {
    // Walk every index the relocations name, as a dumper would.
    for (const ObjectSection& s : file.sections)
      for (const ObjectRelocation& r : s.relocs) (void)object_symbol_at(file, r.symndx);
  }
  FakeHost host;
  host.files["t.obj"] = bytes;
  write_rom_image(host, "t.obj", true, "t.rom", false);
  return 0;
}
