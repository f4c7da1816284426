// Sections and their location counters.
#include "sections/section.h"

#include "driver/assembler.h"

uint8_t section_byte(const Assembler& as, uint32_t address) {
  const Section* s = as.sections.current_section;
  if (!s || address >= s->data.size()) return 0;
  return s->data[address];
}
