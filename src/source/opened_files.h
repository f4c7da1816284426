// The files a run has read (source, copy and include files, macro
// libraries), each once by the path it was opened under, in the order first
// read: the prerequisites a dependency file names.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

class OpenedFiles {
 public:
  /// Notes `path`; a path already noted keeps its first place.
  void add(const std::string& path) {
    if (seen_.insert(path).second) paths_.push_back(path);
  }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
  std::unordered_set<std::string> seen_;
};
