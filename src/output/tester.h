// The tester file: each .TEST test point writes the cycles counted since the
// previous one, the address reached and the text after the directive.
#pragma once

struct Assembler;
struct Statement;

/// .TEST [text], both passes: writes the record in pass 1 when the tester
/// file is open, and consumes the rest of the line unread.
void directive_test(Assembler& as, Statement& st);
