// The tavdump program's run: its options, and each file named read as an
// object file (or, with --rom, as a ROM image) and shown as they ask.
#pragma once

#include <string>
#include <vector>

class Host;

/// Runs tavdump on `args` (program name first): the views go to the
/// console, one line per fault to `errors`. Returns the exit status: 0, or
/// 1 when an option or any file was bad.
int run_dump(const std::vector<std::string>& args, Host& host, std::string& errors);
