// The plain-text views of an object file and of a ROM image: headers,
// relocation entries, line numbers, the symbol table with its auxiliary
// entries decoded, section contents in hexadecimal, and the disassembly.
// One fact a line, in fixed columns, so that scripts can compare them.
#pragma once

#include <string>
#include <vector>

#include "coff/reader.h"
#include "coff/rom_reader.h"

std::string dump_headers(const ObjectFile& file);
std::string dump_relocations(const ObjectFile& file);
std::string dump_line_numbers(const ObjectFile& file);
std::string dump_symbols(const ObjectFile& file);
std::string dump_contents(const ObjectFile& file);
std::string dump_disassembly(const ObjectFile& file);

std::string dump_rom_blocks(const std::vector<RomBlock>& blocks);
std::string dump_rom_contents(const std::vector<RomBlock>& blocks);
std::string dump_rom_disassembly(const std::vector<RomBlock>& blocks);
