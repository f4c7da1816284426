/*
 * Parses the linker script held here as text and adjusts the result for use without -T.
 */
#include "link/default_layout.h"

#include "link/script_parser.h"

// The regions meet without overlap: ROM ends at 0xC000 + 0x3FE0 = 0xFFE0, where VEC begins.
// __stack becomes 0x0200 + 0x0800 = 0x0A00, just past RAM.
const char* default_layout_text() {
  return "MEMORY {\n"
         "  RAM (rwx) : ORIGIN = 0x0200, LENGTH = 0x0800\n"
         "  ROM (rx)  : ORIGIN = 0xC000, LENGTH = 0x3FE0\n"
         "  VEC (rx)  : ORIGIN = 0xFFE0, LENGTH = 0x0020\n"
         "}\n"
         "SECTIONS {\n"
         "  .text : { *(.text) } > ROM\n"
         "  .data : { __data_start = .; *(.data) __data_end = .; } > RAM AT> ROM\n"
         "  __data_load = LOADADDR(.data);\n"
         "  .bss : { __bss_start = .; *(.bss) } > RAM\n"
         "  __bss_end = .;\n"
         "  __stack = ORIGIN(RAM) + LENGTH(RAM);\n"
         "}\n";
}

Script default_layout(LinkDiagnostics& diag) {
  Script script;
  parse_script(default_layout_text(), "(built-in layout)", nullptr, script, diag);
  // The text has no file behind it, so the script must list none.
  script.files.clear();
  for (SectionsCommand& c : script.commands) {
    auto* d = std::get_if<OutputDescription>(&c);
    if (!d) continue;
    for (OutputCommand& oc : d->commands) {
      if (auto* p = std::get_if<InputPattern>(&oc)) p->relocatable_only = true;
    }
  }
  return script;
}
