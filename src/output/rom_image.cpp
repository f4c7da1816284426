// The assembler's ROM step. The object file is read back whole and parsed by
// the object reader, so every section header is taken at its own place in
// the header table and no offset in the file is trusted unchecked; the
// image text and its range checks are coff/rom_image's. The image is
// written under a temporary name and renamed into place when complete;
// every write is checked, and a failed one drops the temporary file, so no
// partial file is left for a loader to take.
#include "output/rom_image.h"

#include <memory>
#include <optional>

#include "base/format.h"
#include "base/host.h"
#include "base/output_file.h"
#include "coff/reader.h"
#include "coff/rom_image.h"

namespace {

/// The console, silent under -q.
struct Console {
  Host& host;
  bool quiet;
  void say(const std::string& text) {
    if (!quiet) host.console_write(text);
  }
};

// The object file this run wrote, parsed; none after the message when it
// was not written, cannot be read or does not hold what the image needs.
std::optional<ObjectFile> read_object(Host& host, const std::string& name, bool written, Console& console) {
  std::optional<std::string> bytes;
  if (written) bytes = host.read_file(name);
  if (!bytes) {
    console.say(strprintf(">> cannot open object code file : %s\n", name.c_str()));
    return std::nullopt;
  }
  ObjectFile object;
  std::string error;
  if (read_object_file(*bytes, object, error) && rom_sections_have_data(object, error)) return object;
  console.say(strprintf(">> cannot read object code file : %s (%s)\n", name.c_str(), error.c_str()));
  return std::nullopt;
}

}  // namespace

int write_rom_image(Host& host, const std::string& object_name, bool object_written, const std::string& rom_name,
                    bool quiet) {
  Console console{host, quiet};
  std::optional<ObjectFile> object = read_object(host, object_name, object_written, console);
  if (!object) return 1;
  std::unique_ptr<OutputFile> out = OutputFile::open(host, rom_name, OutputFile::OUTPUT_RENAMED);
  if (!out) {
    console.say(strprintf(">> cannot open rom code file : %s\n", rom_name.c_str()));
    return 1;
  }
  uint32_t total = 0;
  bool ok = write_rom_sections(*object, *out, [&console](const std::string& text) { console.say(text); }, total);
  if (ok) {
    ok = out->close();
  } else {
    out->discard();
  }
  out.reset();
  if (!ok) {
    console.say(strprintf(">> cannot write rom code file : %s\n", rom_name.c_str()));
    return 1;
  }
  console.say(strprintf("\nSize of initialized data: %04lXh\n\n", static_cast<unsigned long>(total)));
  return 0;
}
