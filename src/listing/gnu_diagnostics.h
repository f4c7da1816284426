// The lines of --diagnostics=gnu on standard error, "PATH:LINE: SEVERITY:
// TEXT", in the form editors and log parsers read. The fixed texts of the
// console and error file stay as they are; these lines add in parentheses
// what those leave out: the name a message is about (an unknown operation,
// a file that cannot be opened) and, inside a macro expansion, the macro
// and where it was called, the line itself then being the one of the
// definition.
#pragma once

#include <string>
#include <string_view>

struct Assembler;

/// "error", "warning" or "note" for the current line; `subject` is what
/// the message is about, empty when nothing is added.
void write_gnu_line(Assembler& as, const char* severity, std::string_view text, std::string_view subject = {});
/// A fatal error: at the line being read when there is one, else under the
/// program's name. `text` is the console message; its ">>" and blank lines
/// are left out.
void write_gnu_fatal(Assembler& as, std::string_view text);
