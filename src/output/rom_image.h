// The ROM image: the initialized sections of the object file as hexadecimal
// text, each introduced by its start address, made after the run from the
// object file read back (not from the sections in memory). On the way it
// reports sections outside the target's address space or over one another,
// and prints a map of the sections and the size of initialized data.
#pragma once

#include <string>

class Host;

/// Makes the ROM image `rom_name` from the object file `object_name`.
/// `object_written` says whether this run wrote that file: when it did not
/// (-a, say), a file of that name belongs to some other run and is not
/// read. Nothing goes to the console under `quiet`. Returns 0, or 1 when no
/// image was made; a failed write removes the partial image.
int write_rom_image(Host& host, const std::string& object_name, bool object_written, const std::string& rom_name,
                    bool quiet);
