// The .TEST directive. Records are written in pass 1 only, in source order;
// pass 1 and pass 2 agree on addresses, so the pass-1 address is final.
#include "output/tester.h"

#include "driver/assembler.h"
#include "listing/format.h"

namespace {

// The rest of the text being scanned, from the character after the
// directive name, without its leading blanks.
std::string rest_of_line(const ScanState& s) {
  if (!s.scan_text || s.scan_pos < 0) return std::string();
  size_t from = static_cast<size_t>(s.scan_pos);
  const std::string& text = *s.scan_text;
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
  return from < text.size() ? text.substr(from) : std::string();
}

// Leaves the scanner at the end of the statement, so that nothing after the
// directive is read as an operand.
void end_statement(ScanState& s) {
  s.scan_pos = s.scan_last;
  s.current_char = ' ';
  s.char_class = CLASS_END;
  s.token_kind = TOK_END;
}

}  // namespace

void directive_test(Assembler& as) {
  if (as.pass.pass_one && as.options.tester_enabled && as.files.tester_stream) {
    HostFile& out = *as.files.tester_stream;
    out.write(strprintf("CLKCYC %ld\n", static_cast<long>(as.target.cycle_count)));
    out.write(strprintf("PC = %04lX\n", static_cast<unsigned long>(as.sections.location_counter)));
    as.target.cycle_count = 0;
    out.write(rest_of_line(as.scan) + "\n");
  }
  end_statement(as.scan);
}
