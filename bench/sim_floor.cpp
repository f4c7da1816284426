// The floor of the simulator bench: runs the register-loop image
// (bench/sim_loop.asm as a ROM image) with the least an interpreter can do,
// a loop that fetches the word at PC and switches on its top bits for
// exactly the forms the program uses: MOV #n,Rn (and #-1), ADD Rs,Rd, XOR Rs,Rd,
// DEC Rn and JNZ, with no flags (JNZ looks at the last result), no checks
// and no table. Any other word ends the run. The bench divides tavsim's
// time on the same image by this program's.
//
// usage: tavsim_floor image.txt   (prints the instructions run and R4, R6)
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "coff/rom_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavsim_floor image.txt\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<RomBlock> blocks;
  std::string error;
  if (!read_rom_image(text.str(), blocks, error)) {
    std::fprintf(stderr, "tavsim_floor: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  static uint8_t mem[65536 + 2];
  for (const RomBlock& b : blocks) {
    for (size_t k = 0; k < b.bytes.size() && b.address + k < 65536; ++k) mem[b.address + k] = static_cast<uint8_t>(b.bytes[k]);
  }
  uint16_t r[16] = {};
  uint16_t pc = static_cast<uint16_t>(mem[0xFFFE] | mem[0xFFFF] << 8);
  uint16_t last = 0;
  uint64_t count = 0;
  for (bool running = true; running; ++count) {
    uint16_t w = static_cast<uint16_t>(mem[pc] | mem[pc + 1] << 8);
    pc = static_cast<uint16_t>(pc + 2);
    unsigned s = (w >> 8) & 15, d = w & 15;
    switch (w >> 12) {
      case 0x4:  // MOV #n,Rd, MOV #-1,Rd (the constant generator); any other MOV (the exit) ends the run
        if ((w & 0x0FB0) == 0x0330) {
          r[d] = 0xFFFF;
        } else if ((w & 0x0FB0) == 0x0030) {
          r[d] = static_cast<uint16_t>(mem[pc] | mem[pc + 1] << 8);
          pc = static_cast<uint16_t>(pc + 2);
        } else {
          running = false;
        }
        break;
      case 0x5: last = r[d] = static_cast<uint16_t>(r[d] + r[s]); break;
      case 0xE: last = r[d] ^= r[s]; break;
      case 0x8: last = r[d] = static_cast<uint16_t>(r[d] - 1); break;
      case 0x2:
        if (last) pc = static_cast<uint16_t>(pc + 2 * (static_cast<int16_t>(w << 6) >> 6));
        break;
      default: running = false; break;
    }
  }
  std::printf("%llu instructions, R4=%04X R6=%04X\n", static_cast<unsigned long long>(count), r[4], r[6]);
  return 0;
}
