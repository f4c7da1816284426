// The images a programmer loads, made from the executable's loaded bytes
// (its initialized sections, by load address): Intel HEX (data records of
// up to 16 bytes, then the end record), Motorola S-records (an S0 header,
// S1 data records of up to 16 bytes, an S9 record with the entry) and a
// raw binary from the lowest to the highest loaded byte with the gaps
// filled. Addresses are 16 bits, so no extended address records are needed.
#pragma once

#include <cstdint>
#include <string>

#include "coff/object_file.h"

std::string intel_hex_image(const ObjectFile& executable);
/// `name` goes into the S0 record.
std::string srecord_image(const ObjectFile& executable, const std::string& name, uint32_t entry);
std::string binary_image(const ObjectFile& executable, uint8_t gap_fill);
