// An output file written under a unique temporary name in its own directory
// and renamed into place only when complete, so an interrupted or failed run
// never leaves a truncated file under the output's name. The error file is
// the record of the run and is written in place instead. Either kind can end
// the run at the first failed write.
#pragma once

#include <memory>
#include <string>

#include "driver/host.h"

class OutputFile : public HostFile {
 public:
  enum Mode : uint8_t { OUTPUT_RENAMED, OUTPUT_IN_PLACE };
  /// Opens `name` (in place) or a unique file "<name>.XXXXXX" beside it;
  /// none when the file cannot be created. With `failure_text`, a failed
  /// write throws FatalError with that text; without it, write returns false.
  static std::unique_ptr<OutputFile> open(Host& host, const std::string& name, Mode mode,
                                          std::string failure_text = "");
  /// Removes the temporary file of an output never closed.
  ~OutputFile() override;

  bool write(std::string_view data) override;
  size_t read(char* out, size_t size) override { return file_->read(out, size); }
  bool seek(uint64_t position) override { return file_->seek(position); }
  bool seek_end() override { return file_->seek_end(); }
  std::optional<uint64_t> tell() override { return file_->tell(); }
  bool truncate() override { return file_->truncate(); }
  /// Finishes the file: closes it and renames it into place. False, and no
  /// file under the output's name, when any write or the close failed.
  bool close() override;
  /// Drops the file: nothing of it stays under either name.
  void discard();

 private:
  OutputFile(Host& host, std::unique_ptr<HostFile> file, std::string name, std::string temp_name,
             std::string failure_text);
  Host& host_;
  std::unique_ptr<HostFile> file_;
  std::string name_;
  std::string temp_name_;  ///< empty for a file written in place
  std::string failure_text_;
  bool failed_ = false;
  bool done_ = false;
};
