// The instruction's words are put into a one-section object of their own
// at their address, so the disassembly is tavdump's very function on them.
#include "sim/trace.h"

#include "base/format.h"
#include "coff/format.h"
#include "dump/disassembler.h"
#include "dump/object_names.h"
#include "sim/decode.h"

namespace {

constexpr size_t TEXT_COLUMN = 28;  ///< where the changes start
// An MSP430 instruction is an opcode word and at most two extension words, so six bytes hold any
// of them.
constexpr int MAX_WORDS = 3;

const char* const register_names[16] = {"PC", "SP", "SR", "R3",  "R4",  "R5",  "R6",  "R7",
                                        "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"};

}  // namespace

std::string disassemble_at(const Machine& m, uint16_t pc) {
  ObjectFile file;
  ObjectSection& s = file.sections.emplace_back();
  s.name = ".text";
  s.vaddr = s.paddr = pc;
  s.flags = SECTION_FLAG_TEXT;
  // The sum is an int, so it passes 0xFFFF instead of wrapping to 0: at pc 0xFFFE only two bytes
  // are taken. A byte without MEM_READ also ends the copy.
  for (int k = 0; k < 2 * MAX_WORDS && pc + k <= 0xFFFF; ++k) {
    if (!(m.attr[static_cast<size_t>(pc + k)] & MEM_READ)) break;
    s.data += static_cast<char>(m.mem[static_cast<size_t>(pc + k)]);
  }
  s.size = static_cast<uint32_t>(s.data.size());
  file.nscns = 1;
  if (s.data.empty()) return "";
  ObjectNames names = name_object(file, false);
  std::vector<DisasmItem> items = disassemble_section(file, 0, names);
  // Bytes after a short instruction decode as items of their own; only the first stands at pc.
  return items.empty() ? "" : items[0].text;
}

std::string trace_changes(const Machine& m, const std::array<uint16_t, 17>& before) {
  std::string out;
  for (int k = 1; k < 16; ++k) {
    if (m.r[k] == before[k]) continue;
    if (!out.empty()) out += ' ';
    out += strprintf("%s=%04X", register_names[k], m.r[k]);
  }
  for (const TraceWrite& w : m.trace_writes) {
    if (!out.empty()) out += ' ';
    // A byte write prints just its low eight bits: 0x1234 gives 34.
    out += w.byte ? strprintf("[%04X]=%02X", w.address, w.value & 0xFF) : strprintf("[%04X]=%04X", w.address, w.value);
  }
  return out;
}

// Needs `m` as it is after the step and `before` as the registers were ahead of it; for an
// interrupt, r[0] must already hold the handler's address.
std::string trace_line(const Machine& m, uint16_t pc, bool interrupt, const std::array<uint16_t, 17>& before) {
  std::string text = interrupt ? strprintf("interrupt -> %04X", m.r[0]) : disassemble_at(m, pc);
  std::string line = strprintf("%04X  ", pc);
  // Six characters of address, 28 of text and one blank put the changes at offset 35.
  append_left_aligned(line, text, TEXT_COLUMN);
  line += ' ';
  line += trace_changes(m, before);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + '\n';
}
