/*
 * Takes a test from source text to a machine ready to step. load_source assembles, loads the image
 * and resets; set and word then work directly on the registers and memory of m. Assembler and
 * simulator share one host, and so one console.
 */
#include "sim_fixture.h"

#include <sstream>

#include "sim/run.h"

bool SimFixture::load_source(const std::string& source, std::vector<std::string> args) {
  if (as.assemble(source, std::move(args)) != 0) {
    load_error = "assembly failed:\n" + as.console();
    return false;
  }
  if (!load_image("t.obj", as.file("t.obj"), image, load_error)) return false;
  as.host.console.clear();  // what follows on it is the simulator's
  reset();
  return true;
}

void SimFixture::reset(uint16_t pc) {
  reset_machine(*m, image, config, &as.host);
  // This follows reset_machine so that the caller's start address is the one that stands.
  m->r[0] = pc;
}

void SimFixture::set(const std::string& assignments) {
  static const char* const names[16] = {"PC", "SP", "SR", "R3", "R4", "R5", "R6", "R7",
                                        "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"};
  std::istringstream in(assignments);
  std::string item;
  while (in >> item) {
    size_t eq = item.find('=');
    std::string name = item.substr(0, eq), value = item.substr(eq + 1);
    uint32_t v = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    if (name[0] == '[') {
      uint16_t a = static_cast<uint16_t>(std::stoul(name.substr(1), nullptr, 16));
      m->mem[a] = static_cast<uint8_t>(v);
      // The digit count picks the width: [0200]=1234 puts 34 at 0200 and 12 at 0201, and
      // [0200]=0012 clears 0201.
      if (value.size() == 4) m->mem[static_cast<uint16_t>(a + 1)] = static_cast<uint8_t>(v >> 8);
      continue;
    }
    for (int k = 0; k < 16; ++k) {
      if (name == names[k]) m->r[k] = static_cast<uint16_t>(v);
    }
  }
}

uint16_t SimFixture::word(uint16_t address) const {
  return static_cast<uint16_t>(m->mem[address] | m->mem[static_cast<uint16_t>(address + 1)] << 8);
}

int SimFixture::run(std::vector<std::string> args) {
  // m is not passed on, so registers set through the fixture do not reach this run.
  args.insert(args.begin(), "tavsim");
  return run_sim(args, as.host);
}
