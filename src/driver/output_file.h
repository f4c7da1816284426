// An output file written under a unique temporary name in its own directory
// and renamed into place only when complete, so an interrupted or failed run
// never leaves a truncated file under the output's name. The error file is
// the record of the run and is written in place instead. Either kind can end
// the run at the first failed write.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

/// Collects the writes to a file and passes them on in blocks of up to
/// `block_size` bytes (a larger piece goes on by itself): for a file written
/// in many small pieces (the listing, a line at a time), one call on the
/// file per block instead of one per piece. What is held is passed on before
/// any other operation on the file, close included, so the file gets the
/// same bytes in the same order. A write error shows when a block is passed
/// on, from the write that would overflow it or from close, and every write
/// after it fails too. Bytes still held when the file is destroyed unclosed
/// are dropped with it.
class BufferedFile : public HostFile {
 public:
  static constexpr size_t DEFAULT_BLOCK_SIZE = size_t{1} << 18;
  explicit BufferedFile(std::unique_ptr<HostFile> file, size_t block_size = DEFAULT_BLOCK_SIZE);

  bool write(std::string_view data) override;
  size_t read(char* out, size_t size) override { return flush() ? file_->read(out, size) : 0; }
  bool seek(uint64_t position) override { return flush() && file_->seek(position); }
  bool seek_end() override { return flush() && file_->seek_end(); }
  std::optional<uint64_t> tell() override;
  bool truncate() override { return flush() && file_->truncate(); }
  bool close() override;

 private:
  /// Passes on what is held; false when the file refused it.
  bool flush();
  std::unique_ptr<HostFile> file_;
  size_t block_size_;
  std::unique_ptr<char[]> block_;  ///< room for one block
  size_t held_ = 0;               ///< bytes of the block in use
  bool failed_ = false;  ///< a block was refused: later writes fail too
};
