// Sections and the location counter.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct Section {
  std::string name;
  int number = 0;  ///< 1, 2, 3 ... in creation order
  std::vector<uint8_t> data;  ///< bytes emitted in pass 2, from address 0
};

struct SectionState {
  uint32_t location_counter = 0;
  uint32_t statement_address = 0;
  uint32_t statement_size = 0;
  Section* current_section = nullptr;
  std::deque<Section> sections;
};

struct Assembler;

/// The byte emitted at `address` in the current section (0 where none was).
uint8_t section_byte(const Assembler& as, uint32_t address);
