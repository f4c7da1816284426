// Archives of object files in the common "ar" layout, as `ar rc` writes
// them: the magic line, then each member behind a 60-byte header (name,
// dates, modes, decimal size, "`\n"), padded to an even length. Member
// names may end in "/" and longer names may stand in a "//" table
// ("/NN" refers into it) or behind the header ("#1/NN"); the symbol index
// members ("/", "/SYM64/", "__.SYMDEF") are skipped, the linker reading
// each member's own symbols.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ArchiveMember {
  std::string name;
  std::string_view bytes;  ///< a view into the archive's bytes
};

/// Whether the bytes begin as an archive does.
bool is_archive(std::string_view bytes);

/// The members in order. False with what is wrong in `error` (a header
/// that is not one, a size past the end, a long name that is not there).
bool read_archive(std::string_view bytes, std::vector<ArchiveMember>& members, std::string& error);
