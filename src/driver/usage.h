// The texts of --help and --version.
#pragma once

#include <string>

/// Every option, file name and the environment, as --help prints them.
std::string usage_text();
/// The program's name and version, as --version prints them.
std::string version_text();
