// Built-in functions. None is built yet: every entry is without a handler.
#include "expr/builtins.h"

BuiltinHandler builtin_handler(const Operation&) { return nullptr; }
