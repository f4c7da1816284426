// The memory map is built once per run from the RAM ranges, the I/O page
// and the image: RAM is read/write, other image bytes are ROM, the I/O page
// is read/write (the host registers and, under --strict-io, the rest of it
// take the slow path), and everything else is outside memory.
#include "sim/machine.h"

#include <algorithm>

#include "base/host.h"
#include "sim/image.h"

namespace {

void build_map(Machine& m, const Image& image, const MachineConfig& config) {
  m.attr.fill(0);
  m.mem.fill(0);
  for (const ImageBlock& b : image.blocks) {
    for (size_t k = 0; k < b.bytes.size(); ++k) {
      size_t a = b.address + k;
      m.mem[a] = static_cast<uint8_t>(b.bytes[k]);
      m.attr[a] = MEM_READ | MEM_LOADED;  // ROM unless a range below says otherwise
    }
  }
  for (uint32_t a = 0; a < IO_PAGE_END; ++a) {
    m.attr[a] = static_cast<uint8_t>((m.attr[a] & MEM_LOADED) | MEM_READ | MEM_WRITE | (config.strict_io ? MEM_STRICT : 0));
  }
  for (uint32_t a = HOST_FIRST; a <= HOST_LAST; ++a) {
    m.attr[a] = static_cast<uint8_t>((m.attr[a] & MEM_LOADED) | MEM_READ | MEM_WRITE | MEM_HOST);
    m.mem[a] = 0;
  }
  for (const AddressRange& r : config.ram) {
    for (uint32_t a = r.lo; a <= r.hi; ++a) {
      if (m.attr[a] & MEM_HOST) continue;
      m.attr[a] = static_cast<uint8_t>((m.attr[a] & (MEM_LOADED | MEM_STRICT)) | MEM_READ | MEM_WRITE | MEM_RAM);
    }
  }
}

}  // namespace

void reset_machine(Machine& m, const Image& image, const MachineConfig& config, Host* host) {
  m.r.fill(0);
  build_map(m, image, config);
  m.cache.fill(ExecInstr{});
  m.cycles = 0;
  m.instructions = 0;
  m.max_cycles = config.max_cycles;
  m.irqs = config.irqs;
  m.next_irq = 0;
  m.test_mode = config.test_mode;
  m.state = RUN_GOING;
  m.exit_value = 0;
  m.exit_pending = false;
  m.fault.clear();
  m.cur_pc = 0;
  m.undo_reg = 16;
  m.cycles_latch = 0;
  m.host = host;
  m.trace_writes.clear();
  update_next_event(m);
}

void update_next_event(Machine& m) {
  m.next_event = m.max_cycles;
  if (m.next_irq < m.irqs.size()) m.next_event = std::min(m.next_event, m.irqs[m.next_irq].cycle);
  if (m.exit_pending || (m.r[2] & SR_SLEEP)) m.next_event = 0;
}

void flush_output(Machine& m) {
  if (m.output.empty() || !m.host) return;
  m.host->console_write(m.output);
  m.output.clear();
}

bool word_loaded(const Machine& m, uint16_t address) {
  return (m.attr[address] & MEM_LOADED) && (m.attr[static_cast<uint16_t>(address + 1)] & MEM_LOADED);
}
