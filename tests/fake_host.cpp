/*
 * Keeps named files as strings in the host's map and lets a test make chosen operations fail
 * through the host's fields. Handles share the reading and writing code of one base class, each
 * with its own position; they differ in where the bytes live and in what limits a write. A named
 * file's handle looks its contents up by name on each access, so two handles on one name see each
 * other's writes. Handles refer back to the host, which must outlive them.
 */
#include "fake_host.h"

#include <algorithm>
#include <cstring>

namespace {

// A positioned file over a string that a subclass keeps.
class StringBackedFile : public HostFile {
 public:
  bool write(std::string_view data) override {
    if (data.empty()) return true;
    // The limit is tested before anything changes, so a refused write leaves both contents and
    // position as they were.
    if (!may_write(pos_ + data.size())) return false;
    std::string& f = contents();
    // Writing beyond the end fills the gap with zero bytes: 2 bytes at position 10 of a 4-byte
    // file make it 12 long. A write inside the file never shortens it.
    if (pos_ + data.size() > f.size()) f.resize(pos_ + data.size());
    std::memcpy(f.data() + pos_, data.data(), data.size());
    pos_ += data.size();
    return true;
  }
  size_t read(char* out, size_t size) override {
    const std::string& f = contents();
    // At or past the end this gives 0, which also keeps the unsigned subtraction from wrapping.
    // With 10 bytes and the position at 8, a request for 4 yields 2.
    size_t n = pos_ < f.size() ? std::min(size, f.size() - pos_) : 0;
    if (n) std::memcpy(out, f.data() + pos_, n);
    pos_ += n;
    return n;
  }
  bool seek(uint64_t position) override {
    pos_ = static_cast<size_t>(position);
    return true;
  }
  bool seek_end() override {
    pos_ = contents().size();
    return true;
  }
  std::optional<uint64_t> tell() override { return pos_; }
  bool truncate() override {
    contents().clear();
    // Without this the next write would start at the old position and leave zeros before it.
    pos_ = 0;
    return true;
  }

 protected:
  virtual std::string& contents() = 0;
  // Takes the position where the write would end, not its length.
  virtual bool may_write(size_t) { return true; }

 private:
  size_t pos_ = 0;
};

// A file whose contents live in the host's map, so they survive the handle.
class FakeFile : public StringBackedFile {
 public:
  FakeFile(FakeHost& host, std::string name, std::string limit_name)
      : host_(host), name_(std::move(name)), limit_name_(std::move(limit_name)) {}
  bool close() override { return host_.close_fails.count(limit_name_) == 0; }

 private:
  std::string& contents() override { return host_.files[name_]; }
  bool may_write(size_t end) override {
    auto limit = host_.write_limit.find(limit_name_);
    // The limit is inclusive: with 10, a write ending at 10 passes and one ending at 11 is
    // refused.
    return limit == host_.write_limit.end() || end <= limit->second;
  }
  FakeHost& host_;
  std::string name_;
  std::string limit_name_;  ///< whose write limit and close failure apply
};

// The output a unique file stands for: "<name>.XXXXXX" gives <name>.
std::string output_of_template(const std::string& name_template) {
  const std::string suffix = ".XXXXXX";
  // The name must be longer than the suffix, so the result is never empty: "t.obj.XXXXXX" gives
  // "t.obj", while a bare ".XXXXXX" comes back whole.
  if (name_template.size() > suffix.size() &&
      name_template.compare(name_template.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return name_template.substr(0, name_template.size() - suffix.size());
  }
  return name_template;
}

// A scratch file: its bytes live in the handle and vanish with it.
class ScratchFile : public StringBackedFile {
 public:
  explicit ScratchFile(int& open) : open_(open) { ++open_; }
  ~ScratchFile() override { close(); }
  bool close() override {
    // An explicit close is followed by the destructor's; the flag makes the pair lower the host's
    // count only once.
    if (!closed_) --open_;
    closed_ = true;
    return true;
  }

 private:
  std::string& contents() override { return data_; }
  int& open_;
  std::string data_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<HostFile> FakeHost::create_scratch_file() {
  if (scratch_fails) return nullptr;
  return std::make_unique<ScratchFile>(scratch_files_open);
}

std::optional<std::string> FakeHost::read_file(const std::string& name) {
  if (unreadable.count(name)) return std::nullopt;
  auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  // Copied before the pending change is applied, so this read returns the old text and the next
  // one the new. The change is then erased and happens only once.
  std::string contents = it->second;
  if (auto change = changes_after_read.find(name); change != changes_after_read.end()) {
    it->second = std::move(change->second);
    changes_after_read.erase(change);
  }
  return contents;
}

std::optional<std::string> FakeHost::file_identity(const std::string& name) {
  if (!has(name)) return std::nullopt;
  return name;
}

std::unique_ptr<HostFile> FakeHost::open_file(const std::string& name) {
  if (unreadable.count(name) || !files.count(name)) return nullptr;
  return std::make_unique<FakeFile>(*this, name, name);
}

std::unique_ptr<HostFile> FakeHost::create_file(const std::string& name) {
  if (unwritable.count(name)) return nullptr;
  files[name].clear();
  return std::make_unique<FakeFile>(*this, name, name);
}

std::unique_ptr<HostFile> FakeHost::create_unique_file(const std::string& name_template, std::string& name) {
  // Cuts off the six placeholder characters, which a six-digit number replaces: with the counter
  // at 0, "t.obj.XXXXXX" becomes "t.obj.100000". Names already in use are skipped.
  std::string stem = name_template.substr(0, name_template.size() - 6);
  // Built in pieces: g++ with link-time optimisation warns on the
  // temporary of stem + number assigned to a name.
  do {
    name = stem;
    name += std::to_string(100000 + unique_counter++);
  } while (files.count(name));
  std::string output = output_of_template(name_template);
  // A test can refuse the file by its template or by the output it stands for. The handle also
  // gets the output's name, so a write limit set on "t.obj" holds for its temporary file.
  if (unwritable.count(stem + "XXXXXX") || unwritable.count(output)) return nullptr;
  files[name].clear();
  return std::make_unique<FakeFile>(*this, name, output);
}

bool FakeHost::remove_file(const std::string& name) { return files.erase(name) != 0; }

bool FakeHost::rename_file(const std::string& from, const std::string& to) {
  auto it = files.find(from);
  if (it == files.end()) return false;
  // Moved out and erased before the target is assigned, so renaming a file to its own name keeps
  // its contents. An existing target is replaced.
  std::string contents = std::move(it->second);
  files.erase(it);
  files[to] = std::move(contents);
  return true;
}

void FakeHost::remove_on_signal(const std::string& name, bool remove) {
  if (remove) {
    signal_removals.insert(name);
  } else {
    signal_removals.erase(name);
  }
}

std::optional<std::string> FakeHost::get_env(const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

// The offset is added and the sum read as UTC, so the result does not depend on the machine's time
// zone: an offset of 3600 turns second 0 into 01:00.
std::tm FakeHost::local_time(int64_t seconds) { return utc_time(seconds + local_offset); }

std::tm FakeHost::utc_time(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm result{};
  gmtime_r(&t, &result);
  return result;
}
