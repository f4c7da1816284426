// Outputs written under a temporary name and renamed into place when complete.
#include "base/output_file.h"

#include <cstring>

#include "base/fatal.h"

std::unique_ptr<OutputFile> OutputFile::open(Host& host, const std::string& name, Mode mode,
                                             std::string failure_text, size_t block_size) {
  std::string temp_name;
  std::unique_ptr<HostFile> file =
      mode == OUTPUT_IN_PLACE ? host.create_file(name) : host.create_unique_file(name + ".XXXXXX", temp_name);
  if (!file) return nullptr;
  if (!temp_name.empty()) host.remove_on_signal(temp_name, true);
  return std::unique_ptr<OutputFile>(
      new OutputFile(host, std::move(file), name, std::move(temp_name), std::move(failure_text), block_size));
}

OutputFile::OutputFile(Host& host, std::unique_ptr<HostFile> file, std::string name, std::string temp_name,
                       std::string failure_text, size_t block_size)
    : host_(host),
      file_(std::move(file)),
      name_(std::move(name)),
      temp_name_(std::move(temp_name)),
      failure_text_(std::move(failure_text)),
      block_size_(block_size),
      block_(block_size > 0 ? new char[block_size] : nullptr) {}

OutputFile::~OutputFile() {
  if (!done_) discard();
}

bool OutputFile::write(std::string_view data) {
  if (failed_) return false;
  if (held_ + data.size() > block_size_) {
    if (!pass_on_held()) return write_failed();
    // A piece of a block or more goes on as it is, not copied first.
    if (data.size() >= block_size_) {
      if (file_->write(data)) return true;
      failed_ = true;
      return write_failed();
    }
  }
  if (!data.empty()) std::memcpy(block_.get() + held_, data.data(), data.size());
  held_ += data.size();
  return true;
}

std::optional<uint64_t> OutputFile::tell() {
  if (!pass_on_held()) return std::nullopt;
  return file_->tell();
}

bool OutputFile::pass_on_held() {
  if (held_ == 0) return true;
  bool ok = !failed_ && file_->write(std::string_view(block_.get(), held_));
  held_ = 0;
  if (!ok) failed_ = true;
  return ok;
}

bool OutputFile::write_failed() {
  if (!failure_text_.empty()) throw FatalError{failure_text_};
  return false;
}

bool OutputFile::close() {
  if (done_) return !failed_;
  done_ = true;
  bool ok = pass_on_held();
  ok = file_->close() && ok && !failed_;
  if (temp_name_.empty()) return ok;
  if (ok) {
    // Renamed over an older file, the new one's data is written out to disk
    // at once by some file systems, and the rename waits for it (a tenth of
    // a second for a 60 MB listing); with the older file removed first, the
    // data goes out with the system's usual write-back. Either way no one
    // ever sees a partial file under the output's name.
    host_.remove_file(name_);
    ok = host_.rename_file(temp_name_, name_);
  }
  if (!ok) host_.remove_file(temp_name_);
  host_.remove_on_signal(temp_name_, false);
  failed_ = !ok;
  return ok;
}

void OutputFile::discard() {
  done_ = true;
  failed_ = true;
  held_ = 0;
  file_->close();
  if (temp_name_.empty()) return;
  host_.remove_file(temp_name_);
  host_.remove_on_signal(temp_name_, false);
}
