// A readable, positionable stream of source bytes. A stream reads text held
// in memory (an included file, the temporary macro file) or a file through a
// window of one block (the main source), so that a large source costs only
// the window and not its whole size; rereading a loop body or a macro body
// is a seek either way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/host.h"

class InputStream {
 public:
  /// A stream over its own copy of a file's contents.
  explicit InputStream(std::string contents)
      : owned_(std::make_shared<std::string>(std::move(contents))), data_(owned_.get()) {}
  /// A stream over text owned elsewhere that may grow while it is read.
  explicit InputStream(const std::string* shared) : data_(shared) {}
  /// A stream over a file of `size` bytes, read `block` bytes at a time.
  InputStream(std::unique_ptr<HostFile> file, uint64_t size, size_t block = 1 << 16)
      : data_(&window_), file_(std::move(file)), file_size_(size), block_(std::max<size_t>(block, 1)) {}

  static constexpr int END = -1;

  /// Next character: CR LF and a lone CR read as one LF, Ctrl-Z is skipped.
  int read_char() {
    for (;;) {
      fill(2);  // the character and the one after it, for CR LF
      if (pos_ >= size()) return END;
      unsigned char c = static_cast<unsigned char>(at(pos_++));
      if (c == 26) continue;
      if (c == '\r') {
        if (pos_ < size() && at(pos_) == '\n') ++pos_;
        return '\n';
      }
      return c;
    }
  }
  /// Reads up to `limit` characters, stopping after a line feed, as
  /// read_char would deliver them, and sets `line` to them. A stretch free
  /// of CR and Ctrl-Z (the usual case) is found with memchr (a file's
  /// window is checked for CR and Ctrl-Z once when it is read); anything
  /// else goes through read_char into `storage`. A whole line of a file's
  /// window is not copied at all: `line` is then a view of the window,
  /// valid until the next read. Text in memory is always copied into
  /// `storage`, as it may grow, and move, while its lines are used. False
  /// when the stream was already at its end.
  bool read_line(std::string_view& line, std::string& storage, size_t limit) {
    fill(limit);
    if (pos_ >= size()) return false;
    size_t avail = static_cast<size_t>(std::min<uint64_t>(size() - pos_, limit));
    const char* from = data_->data() + (pos_ - base_);
    const void* nl = std::memchr(from, '\n', avail);
    size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) + 1 : avail;
    if (window_plain_ || (!std::memchr(from, '\r', n) && !std::memchr(from, 26, n))) {
      pos_ += n;
      if (file_ && nl) {
        line = std::string_view(from, n);
      } else {
        storage.assign(from, n);
        line = storage;
      }
      return true;
    }
    storage.clear();
    while (storage.size() < limit) {
      int c = read_char();
      if (c == END) break;
      storage.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    line = storage;
    return !storage.empty();
  }
  /// read_line's usual case, in few steps: the next line stands whole, its
  /// line feed included, within the first `limit` bytes of what is left
  /// of a file's window that holds no CR and no Ctrl-Z. Then `line` is set
  /// to it and the result is true; otherwise nothing is read.
  bool read_window_line(std::string_view& line, size_t limit) {
    if (!window_plain_ || pos_ < base_ || pos_ >= base_ + window_.size()) return false;
    size_t from = static_cast<size_t>(pos_ - base_);
    const char* start = window_.data() + from;
    const void* nl = std::memchr(start, '\n', std::min(window_.size() - from, limit));
    if (!nl) return false;
    size_t n = static_cast<size_t>(static_cast<const char*>(nl) - start) + 1;
    pos_ += n;
    line = std::string_view(start, n);
    return true;
  }
  /// Up to `count` of the next bytes as they stand, without reading: only
  /// what the window (or the text in memory) holds already.
  std::string_view peek(size_t count) const {
    if (pos_ < base_ || pos_ >= base_ + data_->size()) return {};
    size_t from = static_cast<size_t>(pos_ - base_);
    return std::string_view(*data_).substr(from, count);
  }
  uint64_t tell() const { return pos_; }
  bool seek(uint64_t position) {
    if (position > size()) return false;
    pos_ = position;
    return true;
  }
  bool at_end() const { return pos_ >= size(); }
  /// The file gave fewer bytes than it had when opened (a read error, or it
  /// shrank while being read): the stream ended early.
  bool read_short() const { return read_short_; }
  /// The bytes the stream reads, as they stand: only for a stream over text
  /// in memory (libraries are read so; the main source is never asked).
  const std::string& contents() const { return *data_; }

 private:
  uint64_t size() const { return file_ ? file_size_ : data_->size(); }
  char at(uint64_t position) const { return (*data_)[static_cast<size_t>(position - base_)]; }
  /// Makes the window hold the `count` bytes from the position, or as many
  /// as the file has. Text in memory always holds everything. A file that
  /// reads short ends where the reading stopped, and says so.
  void fill(size_t count) {
    if (!file_) return;
    uint64_t want = std::min<uint64_t>(pos_ + count, file_size_);
    if (pos_ >= base_ && want <= base_ + window_.size()) return;
    // What the window holds from the position on (the start of a line at
    // its end) moves to its front, and the file is read on from where the
    // last read stopped, with no seek.
    size_t kept = 0;
    if (pos_ >= base_ && pos_ < base_ + window_.size() && file_pos_ == base_ + window_.size()) {
      kept = static_cast<size_t>(base_ + window_.size() - pos_);
      std::memmove(window_.data(), window_.data() + (pos_ - base_), kept);
    }
    uint64_t from = pos_ + kept;
    size_t length = static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(block_, file_size_ - from), want - from));
    window_.resize(kept + length);
    bool positioned = file_pos_ == from || file_->seek(from);
    size_t got = kept + (positioned ? file_->read(window_.data() + kept, length) : 0);
    file_pos_ = positioned ? pos_ + got : UINT64_MAX;
    window_.resize(got);
    base_ = pos_;
    if (base_ + got < want) {
      file_size_ = base_ + got;
      read_short_ = true;
    }
    window_plain_ = !std::memchr(window_.data(), '\r', got) && !std::memchr(window_.data(), 26, got);
  }

  std::shared_ptr<std::string> owned_;
  const std::string* data_;
  std::unique_ptr<HostFile> file_;  ///< none for text in memory
  std::string window_;              ///< the file's bytes from base_
  uint64_t base_ = 0;
  bool window_plain_ = false;  ///< the window holds no CR and no Ctrl-Z: its lines need no conversion
  bool read_short_ = false;    ///< the file gave fewer bytes than its size said
  uint64_t file_size_ = 0;
  uint64_t file_pos_ = UINT64_MAX;  ///< where the file stands after the last read; none before one
  size_t block_ = 0;
  uint64_t pos_ = 0;
};
