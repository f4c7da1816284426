// File-name helpers. Both "\" and "/" (and ":") separate a directory from a
// name when splitting; joining uses "/".
#pragma once

#include <string>
#include <string_view>

struct SplitPath {
  std::string dir;   ///< up to and including the last separator; empty when none
  std::string base;  ///< the rest up to its last "."
  std::string ext;   ///< what follows that "."; empty when none
};

SplitPath split_path(std::string_view name);
/// dir, "/" unless dir is empty or ends in "\", "/" or ":", name, then
/// "." (unless ext begins with one) and ext when ext is not empty.
std::string join_path(std::string_view dir, std::string_view name, std::string_view ext = {});
bool has_directory(std::string_view name);
/// Cuts off the extension and its ".", when the name has one.
void strip_extension(std::string& name);
/// Replaces (when `force`) or adds the extension.
void set_extension(std::string& name, std::string_view ext, bool force);
