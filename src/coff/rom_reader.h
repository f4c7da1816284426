// Reads a ROM image back: blocks of bytes, each introduced by "@addr" in
// hexadecimal, the bytes as two-digit hexadecimal numbers separated by
// blanks, and "q" at the end, as the assembler's ROM step writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RomBlock {
  uint32_t address = 0;
  std::string bytes;
};

/// Parses an image. False with "line N: what is wrong" in `error`.
bool read_rom_image(std::string_view text, std::vector<RomBlock>& blocks, std::string& error);
