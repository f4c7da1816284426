// An output file written under a unique temporary name in its own directory
// and renamed into place only when complete, so an interrupted or failed run
// never leaves a truncated file under the output's name. The error file is
// the record of the run and is written in place instead. Either kind can end
// the run at the first failed write. An output written in many small pieces
// (the listing, a line at a time) can gather them into a few large writes.
#pragma once

#include <memory>
#include <string>

#include "base/host.h"

class OutputFile : public HostFile {
 public:
  enum Mode : uint8_t { OUTPUT_RENAMED, OUTPUT_IN_PLACE };
  /// The block size for an output written in many small pieces.
  static constexpr size_t BLOCK_SIZE = size_t{1} << 18;
  /// Opens `name` (in place) or a unique file "<name>.XXXXXX" beside it;
  /// none when the file cannot be created. With `failure_text`, a failed
  /// write throws FatalError with that text; without it, write returns false.
  /// With a `block_size`, writes are gathered and passed on to the file in
  /// blocks of up to that many bytes (a larger piece goes on by itself), and
  /// before any other operation: a write error then shows when a block is
  /// passed on, from the write that would overflow it, or from close, which
  /// reports it by returning false as it does a failed close.
  static std::unique_ptr<OutputFile> open(Host& host, const std::string& name, Mode mode,
                                          std::string failure_text = "", size_t block_size = 0);
  /// Removes the temporary file of an output never closed.
  ~OutputFile() override;

  bool write(std::string_view data) override;
  size_t read(char* out, size_t size) override { return pass_on_held() ? file_->read(out, size) : 0; }
  bool seek(uint64_t position) override { return pass_on_held() && file_->seek(position); }
  bool seek_end() override { return pass_on_held() && file_->seek_end(); }
  std::optional<uint64_t> tell() override;
  bool truncate() override { return pass_on_held() && file_->truncate(); }
  /// Finishes the file: closes it and renames it into place. False, and no
  /// file under the output's name, when any write or the close failed.
  bool close() override;
  /// Drops the file: nothing of it stays under either name.
  void discard();

 private:
  OutputFile(Host& host, std::unique_ptr<HostFile> file, std::string name, std::string temp_name,
             std::string failure_text, size_t block_size);
  /// Passes the gathered bytes, if any, on to the file; false, and the
  /// output failed, when the file refuses them.
  bool pass_on_held();
  /// A write failed: throws FatalError with the failure text when there is one.
  bool write_failed();
  Host& host_;
  std::unique_ptr<HostFile> file_;
  std::string name_;
  std::string temp_name_;  ///< empty for a file written in place
  std::string failure_text_;
  size_t block_size_;
  std::unique_ptr<char[]> block_;  ///< the bytes gathered, `held_` of them
  size_t held_ = 0;
  bool failed_ = false;
  bool done_ = false;
};
