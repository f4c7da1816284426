// The linker script parser: recursive descent over the tokens of
// script_lexer, one function per grammar item, its rule in the comment
// above it. The first syntax error ends the parse with "FILE:LINE:COL:"
// and what was expected.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "link/diagnostics.h"
#include "link/script.h"

/// Reads an included script by the name INCLUDE gives; none when it cannot.
using ScriptLoader = std::function<std::optional<std::string>(const std::string& name)>;

/// Parses the script `text`, read from `file`, into `script` (which may
/// hold the commands of scripts parsed before). False after the error.
bool parse_script(const std::string& text, const std::string& file, const ScriptLoader& load, Script& script,
                  LinkDiagnostics& diag);

/// Whether `name` may be assigned: letters, digits and "_.$", not starting with a digit.
bool is_script_symbol_name(const std::string& name);

/// Parses `text` as one expression; `origin` names it in messages. None
/// after the error.
ExprPtr parse_expression_text(const std::string& text, const std::string& origin, LinkDiagnostics& diag);
