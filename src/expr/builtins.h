// Built-in functions ($SYMLEN ... $CEIL): the handler behind each function
// entry of the operation table. The evaluator parses the call and stores the
// result; the handler reads the arguments. No function is built yet, so no
// entry has a handler and every call is an invalid component.
#pragma once

#include <cstdint>

struct Assembler;
struct Operation;

/// Runs with the current token on the opening parenthesis and the call's
/// result slot on top of the operand stack; reads its own arguments and
/// returns the result, which the evaluator stores in that slot.
using BuiltinHandler = int32_t (*)(Assembler&);

/// The handler of a built-in function entry, or null when it has none.
BuiltinHandler builtin_handler(const Operation& fn);
