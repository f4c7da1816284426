// Names in make rules, for the dependency files the programs write.
#pragma once

#include <string>

/// A name as make reads it back: a blank or tab is escaped with "\" (and
/// the backslashes before it doubled, since make reads "\\" as one), "$"
/// doubled and "#" escaped.
std::string make_escaped(const std::string& name);
