// Macros: definitions stored in the temporary macro file, and expansions
// that read a stored definition as a frame of the input stack, with the
// call's arguments bound to the macro's parameters as local substitution
// symbols of the expansion's level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Assembler;
struct Operation;
struct Statement;

constexpr int MAX_MACRO_DEPTH = 32;   ///< expansions open at once
constexpr size_t MAX_MACRO_ARGS = 32;
constexpr size_t MAX_ARG_LENGTH = 200;

/// One argument of a call.
struct MacroArg {
  std::string text;
  bool quoted = false;  ///< held a double-quoted string: always a plain string
};

/// Reads the operand field of a call: arguments separated by commas, double
/// quotes grouping text with commas, blanks around an argument removed.
std::vector<MacroArg> parse_macro_arguments(Assembler& as);

/// The stored header line of a definition: name, " .MACRO ", parameters.
std::string macro_header_line(const std::string& name, const std::string& parameters);
/// The ".endm" lines that close `open` definitions cut short, so that an
/// expansion ends in its own text and does not read on into the definition
/// stored after it.
std::string macro_closing_lines(int open);

/// The label and operation of the line just scanned from its start, read
/// without substitution and upper-cased, and the rest of the statement
/// after the operation with its leading blanks: what a header line holds.
struct LineFields {
  std::string label, operation, rest;
};
LineFields read_line_fields(Assembler& as);

/// Expands the macro of `entry` for the statement, whose label is defined
/// already.
void invoke_macro(Assembler& as, Statement& st, Operation& entry);
/// Switches the input to the stored definition at `position`; false (after
/// the message) when 32 expansions are open.
bool begin_expansion(Assembler& as, uint64_t position);
/// Returns the input to where the innermost expansion was called.
void end_expansion(Assembler& as);

void directive_macro(Assembler& as, Statement& st);
void directive_endm(Assembler& as, Statement& st);
void directive_mexit(Assembler& as, Statement& st);
void directive_var(Assembler& as, Statement& st);
