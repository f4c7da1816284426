// The two passes: set-up, the statement loop, and the end of pass 2.
#pragma once

struct Assembler;

/// Runs both passes; true when the run is free of errors.
bool run_passes(Assembler& as);
void run_statements(Assembler& as);
/// The undefined-symbol list and the error and warning counts.
void print_run_summary(Assembler& as);
