// The .TEST directive. Records are written in pass 1 only, in source order;
// pass 1 and pass 2 agree on addresses, so the pass-1 address is final.
#include "output/tester.h"

#include "base/format.h"
#include "driver/assembler.h"

void directive_test(Assembler& as, Statement&) {
  if (as.pass.pass_one && as.options.tester_enabled && as.files.tester_stream) {
    HostFile& out = *as.files.tester_stream;
    out.write(strprintf("CLKCYC %ld\n", static_cast<long>(as.target.cycle_count)));
    out.write(strprintf("PC = %04lX\n", static_cast<unsigned long>(as.sections.location_counter)));
    as.target.cycle_count = 0;
    out.write(rest_of_text(as.scan) + "\n");  // the text keeps its line feed: an empty line follows
  }
  end_scan(as.scan);  // the text is never read as operands
}
