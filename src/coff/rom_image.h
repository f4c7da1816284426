// The ROM image of an object file or executable: the bytes of each
// initialized section as hexadecimal text under its load address (s_paddr,
// which in an object file is its address, in an executable where it is
// loaded), and "q" at the end. On the way each section is checked against
// the addresses the target lacks and the sections before it, and a map of
// the sections is made. The assembler's ROM step and the linker's --rom
// both write it from here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "coff/object_file.h"

class HostFile;

/// Whether every initialized section of `object` holds its raw data, as the
/// image needs; false with the first that does not in `error`.
bool rom_sections_have_data(const ObjectFile& object, std::string& error);

/// Writes the image of `object` to `out`, section by section in header
/// order. `say` receives the console text as the sections are reached: the
/// messages for a section that reaches into a missing memory area or into
/// a section before it, and after the last section the map of all of
/// them. `total` receives the bytes of initialized data written. False as
/// soon as a write fails.
bool write_rom_sections(const ObjectFile& object, HostFile& out, const std::function<void(const std::string&)>& say,
                        uint32_t& total);
