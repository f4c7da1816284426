// Format detection and the two loaders that read what the coff layer
// already parses: object files and executables, and ROM images.
#include "sim/image.h"

#include "base/format.h"
#include "coff/exec_header.h"
#include "coff/format.h"
#include "coff/reader.h"
#include "coff/rom_reader.h"
#include "dump/disassembler.h"
#include "sim/text_loaders.h"

namespace {

// The entry an executable's optional header gives (read from its first
// bytes, a longer header's tail ignored); none for an object.
std::optional<uint16_t> executable_entry(const ObjectFile& file) {
  ExecHeader header;
  std::string_view bytes = std::string_view(file.optional_header).substr(0, EXEC_HEADER_SIZE);
  if (!decode_exec_header(bytes, header)) return std::nullopt;
  return static_cast<uint16_t>(header.entry);
}

// The first character that is not white space, or 0.
char first_mark(std::string_view bytes) {
  for (char c : bytes) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
  }
  // Matches no case in load_image, so a blank file ends in its "not an object file" message.
  return 0;
}

// The end is exclusive: two bytes at FFFE end at 0x10000 and fit, three don't. An empty block is
// dropped without an error if its address is within range.
bool add_block(const std::string& name, uint32_t address, std::string bytes, Image& image, std::string& error) {
  if (address + bytes.size() > 0x10000) {
    error = strprintf("%s: block at %X ends above 0xFFFF", name.c_str(), address);
    return false;
  }
  if (!bytes.empty()) image.blocks.push_back({address, std::move(bytes)});
  return true;
}

}  // namespace

// Blocks and symbols are appended as they are read, so the image must come in empty, and after a
// failure it may be partly filled.
bool load_coff(const std::string& name, std::string_view bytes, Image& image, std::string& error) {
  ObjectFile file;
  std::string what;
  if (!read_object_file(bytes, file, what) || !check_object_file(file, what)) {
    error = name + ": " + what;
    return false;
  }
  image.format = IMAGE_COFF;
  image.entry = executable_entry(file);
  bool executable = (file.flags & F_EXEC) != 0;
  for (const ObjectSection& s : file.sections) {
    if ((s.flags & SECTION_FLAG_BSS) || s.data.empty()) continue;
    // The two addresses can differ in an executable: initialised data may be stored at C000 while
    // the program expects it at 0200. The image holds memory as it is before the program starts,
    // so the load address counts.
    if (!add_block(name, executable ? s.paddr : s.vaddr, s.data, image, error)) return false;
  }
  for (const ObjectSymbol& sym : file.symbols) {
    // Tested before the skips below, so that no undefined external gets past as an ordinary
    // symbol.
    if (sym.sclass == C_EXT && sym.scnum == SCN_UNDEFINED) {
      error = name + ": unresolved external symbol " + sym.name;
      return false;
    }
    if (sym.scnum == SCN_DEBUG || sym.sclass == C_FILE || is_section_symbol(file, sym)) continue;
    // Section numbers count from 1, so section n is sections[n - 1]. A zero, negative or too large
    // number belongs to no section here, and the symbol is kept with `code` false.
    bool code = sym.scnum > 0 && static_cast<size_t>(sym.scnum) <= file.sections.size() &&
                is_code_section(file.sections[static_cast<size_t>(sym.scnum) - 1]);
    image.symbols.push_back({sym.name, static_cast<uint16_t>(sym.value), code});
  }
  return true;
}

bool load_rom(const std::string& name, std::string_view text, Image& image, std::string& error) {
  std::vector<RomBlock> blocks;
  std::string what;
  if (!read_rom_image(text, blocks, what)) {
    // The reader says "line N: what"; the text loaders' form is "FILE:N: what".
    if (what.rfind("line ", 0) == 0) what = what.substr(5);
    error = name + ":" + what;
    return false;
  }
  image.format = IMAGE_ROM;
  for (RomBlock& b : blocks) {
    if (!add_block(name, b.address, std::move(b.bytes), image, error)) return false;
  }
  return true;
}

bool load_image(const std::string& name, std::string_view bytes, Image& image, std::string& error) {
  // Clears what an earlier load left, since the COFF and ROM loaders only append.
  image = Image{};
  // The magic number is stored low byte first. The casts keep a byte above 7F from being
  // sign-extended and spoiling the OR.
  if (bytes.size() >= 2 && (static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8) == COFF_MAGIC) return load_coff(name, bytes, image, error);
  switch (first_mark(bytes)) {
    case ':': return load_intel_hex(name, bytes, image, error);
    case 'S': return load_srecords(name, bytes, image, error);
    case '@':
    case 'q': return load_rom(name, bytes, image, error);
    default: break;
  }
  error = name + ": not an object file, Intel HEX, S-records or a ROM image";
  return false;
}

// The first match wins if a name occurs twice. The pointer refers into image.symbols and is valid
// only while that vector is unchanged.
const ImageSymbol* find_image_symbol(const Image& image, std::string_view name) {
  for (const ImageSymbol& s : image.symbols) {
    if (s.name == name) return &s;
  }
  return nullptr;
}
