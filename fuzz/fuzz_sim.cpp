// Fuzz target: any bytes through each of tavsim's loaders (and a short run
// of what loads), and as memory run for 10,000 instructions under a map the
// first bytes choose. Besides the sanitizers' checks, each instruction that
// runs on without a jump must move PC by the words the shared decoder finds
// in it, and the executor's own word count must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_host.h"
#include "isa/decoder.h"
#include "sim/execute.h"
#include "sim/image.h"
#include "sim/text_loaders.h"

namespace {

constexpr int STEPS = 10000;
constexpr size_t HEADER = 8;

void run_loaded(const Image& image, FakeHost& host) {
  MachineConfig config;
  config.max_cycles = 20000;
  config.irqs = {{0xFFF0, 100}, {0xFFFE, 5000}};
  auto m = std::make_unique<Machine>();
  reset_machine(*m, image, config, &host);
  m->r[0] = static_cast<uint16_t>(m->mem[0xFFFE] | m->mem[0xFFFF] << 8);
  run_machine(*m);
}

uint16_t word_at(const Machine& m, uint32_t a) { return static_cast<uint16_t>(m.mem[a & 0xFFFF] | m.mem[(a + 1) & 0xFFFF] << 8); }

// The words the decoder sees at pc, as far as memory has them.
int decoder_words(const Machine& m, uint16_t pc) {
  uint16_t words[3];
  size_t n = 0;
  for (; n < 3; ++n) {
    uint32_t a = pc + 2u * n;
    if (a > 0xFFFE || !(m.attr[a] & MEM_READ) || !(m.attr[a + 1] & MEM_READ)) break;
    words[n] = word_at(m, a);
  }
  DecodedInstruction d;
  return decode_instruction(std::span<const uint16_t>(words, n), d) ? d.word_count : 0;
}

void run_as_memory(const uint8_t* data, size_t size, FakeHost& host) {
  if (size < HEADER) return;
  auto word = [&](size_t at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); };
  MachineConfig config;
  uint16_t lo = word(0), hi = word(2);
  config.ram = {{std::min(lo, hi), std::max(lo, hi)}};
  config.strict_io = data[6] & 1;
  Image image;
  uint16_t base = static_cast<uint16_t>(word(4) & ~1u);
  size_t length = std::min<size_t>(size - HEADER, 0x10000 - base);
  image.blocks.push_back({base, std::string(reinterpret_cast<const char*>(data + HEADER), length)});
  auto m = std::make_unique<Machine>();
  reset_machine(*m, image, config, &host);
  m->r[0] = static_cast<uint16_t>(base + 2 * (data[7] % 16));
  m->r[1] = static_cast<uint16_t>(config.ram[0].hi + 1);
  for (int k = 0; k < STEPS && m->state == RUN_GOING; ++k) {
    uint16_t pc = m->r[0];
    int words = pc & 1 ? 0 : decoder_words(*m, pc);
    step_machine(*m);
    if (m->state != RUN_GOING) break;
    if (words == 0) std::abort();  // it ran, so the decoder must have found an instruction
    const ExecInstr& e = m->cache[pc >> 1];
    if (e.words != words) std::abort();
    bool jumps = e.handler >= H_JUMP && e.handler < H_JUMP + 8;
    if (!jumps && !e.writes_pc && m->r[0] != static_cast<uint16_t>(pc + 2 * words)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  using Loader = bool (*)(const std::string&, std::string_view, Image&, std::string&);
  static const Loader loaders[] = {load_image, load_coff, load_rom, load_intel_hex, load_srecords};
  for (Loader load : loaders) {
    FakeHost host;
    host.stdin_text = bytes;
    Image image;
    std::string error;
    if (load("f", bytes, image, error)) run_loaded(image, host);
  }
  FakeHost host;
  host.stdin_text = bytes;
  run_as_memory(data, size, host);
  return 0;
}
