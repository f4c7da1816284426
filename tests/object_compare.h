// What a reassembled object must keep of the original: each section's name,
// address, size, flags and bytes, its relocations with the name of what
// they refer to, and the external symbols with their class, section and
// value; read with the tests' own object reader.
#pragma once

#include <string>

/// The comparable parts of an object file's bytes, one fact a line; a
/// malformed file gives its reader's message.
std::string object_essentials(const std::string& bytes);

/// The object, written back as a source by tavdump and assembled again with
/// the default options: the new object's bytes, empty when the writer left
/// something out (named in `log`) or the source did not assemble cleanly
/// (its console then goes to `log`).
std::string reassembled(const std::string& object, std::string* source = nullptr, std::string* log = nullptr);
