// Built-in functions ($SYMLEN ... $CEIL): one table of the fifteen, with
// the handler behind each function entry of the operation table. The
// evaluator parses the call and stores the result; the handler reads the
// arguments: strings (quoted, or named by a substitution symbol) token by
// token, or one expression for the four that round a real.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Assembler;
struct Operation;
struct SymbolState;

/// Runs with the current token on the opening parenthesis and the call's
/// result slot on top of the operand stack; reads its own arguments and
/// returns the result, which the evaluator stores in that slot.
using BuiltinHandler = int32_t (*)(Assembler&);

/// How a function reads its arguments, which tells the evaluator where the
/// handler leaves the token stream.
enum BuiltinStyle : uint8_t {
  BUILTIN_SYMBOLIC = 1,  ///< token by token; stops on its last argument token
  BUILTIN_REAL = 2,      ///< one expression; stops on the token after it
};

constexpr size_t MAX_STRING_ARG = 200;  ///< characters of a string argument

/// Enters the fifteen functions into the operation table; an entry's
/// `builtin` is its row in the table plus one, 0 meaning no handler.
void enter_builtins(SymbolState& st);
/// The handler of a built-in function entry, or null when it has none.
BuiltinHandler builtin_handler(const Operation& fn);

/// One string argument: the next token read without substitution; a
/// quoted string gives its text, a substitution symbol's name its string
/// (at most 200 characters); anything else "UNDEFINED SUBSTITUTION SYMBOL"
/// and the empty string.
std::string read_string_arg(Assembler& as);
/// The register a name stands for, in any case: PC 0, SP 1, SR 2, CG1 2,
/// CG2 3, and R with a number 0 to 15, decimal, or hexadecimal when it
/// begins with 0 (R0F is 15; R015, hexadecimal 21, is none). -1 otherwise.
int register_number(std::string_view text);
