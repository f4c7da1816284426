// One run of tavlink: the command line, the script, the inputs, the
// layout or the relocatable merge, then every output. Outputs of earlier
// runs are removed before anything is read, and the new ones are written
// under temporary names and renamed only when all of them are complete,
// so a failed run leaves no output file for make to take as up to date.
#pragma once

#include <string>
#include <vector>

class Host;

/// Runs tavlink on `args` (program name first). LinkDiagnostics go to standard
/// error, the help, version and memory usage to the console. Returns the
/// exit status: 0, or 1 after any error.
int run_link(const std::vector<std::string>& args, Host& host);
