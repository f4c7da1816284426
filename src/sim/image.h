// A program image as the loaders give it: blocks of bytes at their
// addresses, the symbols of a COFF file, and a start address where the
// format carries one. The format is found from the content: a COFF file
// by its magic number, Intel HEX by ':', S-records by 'S', a ROM image by
// '@' (or the bare 'q' of an empty one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ImageBlock {
  uint32_t address = 0;
  std::string bytes;
};

struct ImageSymbol {
  std::string name;
  uint16_t value = 0;
  bool code = false;  ///< defined in a section that holds code
};

enum ImageFormat : uint8_t { IMAGE_COFF, IMAGE_HEX, IMAGE_SREC, IMAGE_ROM };

struct Image {
  ImageFormat format = IMAGE_COFF;
  std::vector<ImageBlock> blocks;
  std::vector<ImageSymbol> symbols;  ///< COFF only
  std::optional<uint16_t> entry;     ///< an executable's entry, an S9 record's address
};

/// Loads `bytes`, read from the file `name`. False with the message in
/// `error` ("FILE: what", text formats "FILE:LINE: what").
bool load_image(const std::string& name, std::string_view bytes, Image& image, std::string& error);

/// The COFF loader: sections with data at their addresses (an executable's
/// load addresses), the symbols kept; a file that still refers to an
/// undefined external symbol is refused.
bool load_coff(const std::string& name, std::string_view bytes, Image& image, std::string& error);

/// The ROM image loader, over coff/rom_reader.
bool load_rom(const std::string& name, std::string_view text, Image& image, std::string& error);

/// The symbol of this name, or null.
const ImageSymbol* find_image_symbol(const Image& image, std::string_view name);
