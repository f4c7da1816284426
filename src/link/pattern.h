// The wildcards of script patterns: "*" any run of characters, "?" any one,
// "[a-z]" one of a set ("[!...]" or "[^...]" one not in it).
#pragma once

#include <string_view>

struct InputObject;

bool glob_match(std::string_view pattern, std::string_view text);

/// Whether a file pattern takes an input object: a file of its own by its
/// path as given or its base name, an archive member as "lib.a:m.obj"
/// (the archive by path or base name).
bool file_pattern_matches(std::string_view pattern, const InputObject& object);
