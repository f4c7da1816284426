// A readable, positionable stream of source bytes. Files are read whole;
// the stream only keeps a position in them, so rereading a loop body or a
// macro body is a seek.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

class InputStream {
 public:
  /// A stream over its own copy of a file's contents.
  explicit InputStream(std::string contents)
      : owned_(std::make_shared<std::string>(std::move(contents))), data_(owned_.get()) {}
  /// A stream over text owned elsewhere that may grow while it is read.
  explicit InputStream(const std::string* shared) : data_(shared) {}

  static constexpr int END = -1;

  /// Next character: CR LF and a lone CR read as one LF, Ctrl-Z is skipped.
  int read_char() {
    for (;;) {
      if (pos_ >= data_->size()) return END;
      unsigned char c = static_cast<unsigned char>((*data_)[pos_++]);
      if (c == 26) continue;
      if (c == '\r') {
        if (pos_ < data_->size() && (*data_)[pos_] == '\n') ++pos_;
        return '\n';
      }
      return c;
    }
  }
  /// Reads up to `limit` characters into `out`, stopping after a line feed,
  /// as read_char would deliver them. A stretch free of CR and Ctrl-Z (the
  /// usual case) is found with memchr and copied in one piece, which is what
  /// makes reading a large source cheap; anything else goes through read_char.
  /// False when the stream was already at its end.
  bool read_line(std::string& out, size_t limit) {
    out.clear();
    const std::string& d = *data_;
    if (pos_ >= d.size()) return false;
    size_t avail = std::min(d.size() - pos_, limit);
    const char* from = d.data() + pos_;
    const void* nl = std::memchr(from, '\n', avail);
    size_t n = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) + 1 : avail;
    if (!std::memchr(from, '\r', n) && !std::memchr(from, 26, n)) {
      out.assign(from, n);
      pos_ += n;
      return true;
    }
    while (out.size() < limit) {
      int c = read_char();
      if (c == END) break;
      out.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    return !out.empty();
  }
  uint64_t tell() const { return pos_; }
  bool seek(uint64_t position) {
    if (position > data_->size()) return false;
    pos_ = static_cast<size_t>(position);
    return true;
  }
  bool at_end() const { return pos_ >= data_->size(); }
  /// The bytes the stream reads, as they stand.
  const std::string& contents() const { return *data_; }

 private:
  std::shared_ptr<std::string> owned_;
  const std::string* data_;
  size_t pos_ = 0;
};
