/*
 * Converts the executable's optional header between plain fields and its 28 stored bytes, each
 * field going through one pair of little-endian helpers, so neither struct padding nor the host's
 * byte order matters.
 */
#include "coff/exec_header.h"

#include "coff/format.h"

namespace {

void put(std::string& out, size_t at, uint32_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t get(std::string_view in, size_t at, size_t width) {
  uint32_t v = 0;
  // The cast to uint8_t comes first because a char of 0x80 or more may be negative, and widening
  // it would set the higher bits.
  for (size_t i = 0; i < width; ++i) v |= uint32_t{static_cast<uint8_t>(in[at + i])} << (8 * i);
  return v;
}

}  // namespace

std::string encode_exec_header(const ExecHeader& h) {
  std::string out(EXEC_HEADER_SIZE, '\0');
  put(out, AH_MAGIC, h.magic, 2);
  put(out, AH_VSTAMP, h.vstamp, 2);
  put(out, AH_TSIZE, h.tsize, 4);
  put(out, AH_DSIZE, h.dsize, 4);
  put(out, AH_BSIZE, h.bsize, 4);
  put(out, AH_ENTRY, h.entry, 4);
  put(out, AH_TEXT_START, h.text_start, 4);
  put(out, AH_DATA_START, h.data_start, 4);
  return out;
}

bool decode_exec_header(std::string_view in, ExecHeader& h) {
  // The size is tested first, so get stays within the input; on false, h is left as it was.
  if (in.size() != EXEC_HEADER_SIZE || get(in, AH_MAGIC, 2) != EXEC_HEADER_MAGIC) return false;
  h.magic = static_cast<uint16_t>(get(in, AH_MAGIC, 2));
  h.vstamp = static_cast<uint16_t>(get(in, AH_VSTAMP, 2));
  h.tsize = get(in, AH_TSIZE, 4);
  h.dsize = get(in, AH_DSIZE, 4);
  h.bsize = get(in, AH_BSIZE, 4);
  h.entry = get(in, AH_ENTRY, 4);
  h.text_start = get(in, AH_TEXT_START, 4);
  h.data_start = get(in, AH_DATA_START, 4);
  return true;
}
