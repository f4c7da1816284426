// The optional header of an executable, as plain fields: the linker fills
// it, tavdump shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ExecHeader {
  uint16_t magic = 0x0108;
  uint16_t vstamp = 0;
  uint32_t tsize = 0, dsize = 0, bsize = 0;
  uint32_t entry = 0;
  uint32_t text_start = 0, data_start = 0;
  bool operator==(const ExecHeader&) const = default;
};

/// The header's bytes, each field little-endian at its offset.
std::string encode_exec_header(const ExecHeader& header);
/// The fields of an optional header of EXEC_HEADER_SIZE bytes with the
/// executable's magic; false for any other.
bool decode_exec_header(std::string_view bytes, ExecHeader& header);
