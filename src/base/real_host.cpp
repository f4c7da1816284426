// Host backed by the operating system: stdio streams and POSIX calls, and the
// signal handler that removes unfinished files when the run is interrupted.
#include "base/real_host.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <vector>

namespace {

class StdioFile : public HostFile {
 public:
  explicit StdioFile(FILE* f) : file_(f) {}
  ~StdioFile() override {
    if (file_) std::fclose(file_);
  }
  bool write(std::string_view data) override {
    if (!file_) return false;
    if (data.empty()) return true;
    return std::fwrite(data.data(), 1, data.size(), file_) == data.size();
  }
  size_t read(char* out, size_t size) override {
    if (!file_) return 0;
    return std::fread(out, 1, size, file_);
  }
  bool seek(uint64_t position) override {
    return file_ && fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
  }
  bool seek_end() override { return file_ && fseeko(file_, 0, SEEK_END) == 0; }
  std::optional<uint64_t> tell() override {
    if (!file_) return std::nullopt;
    off_t pos = ftello(file_);
    if (pos < 0) return std::nullopt;
    return static_cast<uint64_t>(pos);
  }
  bool truncate() override {
    if (!file_ || std::fflush(file_) != 0) return false;
    if (ftruncate(fileno(file_), 0) != 0) return false;
    return fseeko(file_, 0, SEEK_SET) == 0;
  }
  bool close() override {
    if (!file_) return false;
    bool ok = !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
  }

 private:
  FILE* file_;
};

// The files a signal removes. A signal handler may touch only what needs no
// allocation or lock, so the names sit in fixed slots at namespace scope, the
// one place the handler can reach; a slot is marked used only once its name
// is complete. A run has at most a handful (temporary macro file, four
// outputs under temporary names, the object and ROM image names).
constexpr int SIGNAL_SLOTS = 16;
constexpr size_t SIGNAL_PATH_SIZE = 4096;
struct SignalSlot {
  volatile sig_atomic_t used;
  char path[SIGNAL_PATH_SIZE];
};
SignalSlot signal_slots[SIGNAL_SLOTS];

extern "C" void remove_unfinished_and_exit(int signal_number) {
  for (SignalSlot& slot : signal_slots) {
    if (slot.used) unlink(slot.path);
  }
  _exit(128 + signal_number);
}

}  // namespace

void install_signal_cleanup() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = remove_unfinished_and_exit;
  sigfillset(&action.sa_mask);  // one handler run at a time
  // SIGPIPE: the console went into a pipe whose reader has gone (| head).
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // A signal ignored at start (nohup, a background job) stays ignored.
    struct sigaction before;
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

void advise_huge_pages(void* p, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  madvise(p, bytes, MADV_HUGEPAGE);  // advice only: without it the pages are ordinary
#else
  (void)p;
  (void)bytes;
#endif
}

void use_large_heap_pages() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && defined(M_TOP_PAD)
  constexpr size_t HEAP_STEP = size_t{64} << 20;
  constexpr uintptr_t HUGE_PAGE_SIZE = uintptr_t{2} << 20;
  if (mallopt(M_TOP_PAD, static_cast<int>(HEAP_STEP)) == 0) return;
  // The heap grows at its next extension; requests below the threshold of
  // separately mapped blocks make it grow now, so that the new stretch is
  // known and can be advised. Freed again, they leave it in place (the
  // allocator keeps the pad at the top rather than giving it back).
  char* before = static_cast<char*>(sbrk(0));
  void* blocks[64];
  int count = 0;
  while (count < 64 && static_cast<char*>(sbrk(0)) == before) {
    blocks[count] = std::malloc(size_t{64} << 10);
    if (!blocks[count]) break;
    ++count;
  }
  for (int i = 0; i < count; ++i) std::free(blocks[i]);
  char* after = static_cast<char*>(sbrk(0));
  uintptr_t from = (reinterpret_cast<uintptr_t>(before) + HUGE_PAGE_SIZE - 1) & ~(HUGE_PAGE_SIZE - 1);
  uintptr_t to = reinterpret_cast<uintptr_t>(after) & ~(HUGE_PAGE_SIZE - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

void RealHost::remove_on_signal(const std::string& name, bool remove) {
  for (SignalSlot& slot : signal_slots) {
    if (slot.used && name == slot.path) {
      if (!remove) slot.used = 0;
      return;
    }
  }
  if (!remove || name.size() >= SIGNAL_PATH_SIZE) return;
  for (SignalSlot& slot : signal_slots) {
    if (slot.used) continue;
    std::memcpy(slot.path, name.c_str(), name.size() + 1);
    slot.used = 1;
    return;
  }
}

std::optional<std::string> RealHost::read_file(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return std::nullopt;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return std::nullopt;
  }
  std::string data;
  // Reserving the file's size keeps a large source from being copied as the
  // string doubles, which would briefly hold it twice.
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
  std::vector<char> chunk(1 << 16);
  size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) data.append(chunk.data(), n);
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) return std::nullopt;
  return data;
}

std::optional<std::string> RealHost::file_identity(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return std::nullopt;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::unique_ptr<HostFile> RealHost::open_file(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  // The file is read in large blocks straight into the reader's window;
  // a buffer of stdio's own would only split each read in two.
  std::setvbuf(f, nullptr, _IONBF, 0);
  return std::make_unique<StdioFile>(f);
}

std::unique_ptr<HostFile> RealHost::create_file(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "wb+");
  if (!f) return nullptr;
  return std::make_unique<StdioFile>(f);
}

std::unique_ptr<HostFile> RealHost::create_unique_file(const std::string& name_template,
                                                       std::string& name) {
  std::vector<char> buffer(name_template.begin(), name_template.end());
  buffer.push_back('\0');
  int fd = mkstemp(buffer.data());  // O_EXCL: never reuses an existing file
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "wb+");
  if (!f) {
    ::close(fd);
    unlink(buffer.data());
    return nullptr;
  }
  name = buffer.data();
  return std::make_unique<StdioFile>(f);
}

std::unique_ptr<HostFile> RealHost::create_scratch_file() {
  // Created exclusively and unlinked at once: no name can be raced for, and
  // nothing is left on disk even if the process is killed.
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/tavasm-XXXXXX";
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  int fd = mkstemp(buffer.data());
  if (fd < 0) return nullptr;
  unlink(buffer.data());
  FILE* f = fdopen(fd, "wb+");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<StdioFile>(f);
}

// Files only: std::remove would also take an empty directory that holds an
// output's name, which an output replacing its older file must never do.
bool RealHost::remove_file(const std::string& name) { return ::unlink(name.c_str()) == 0; }

bool RealHost::rename_file(const std::string& from, const std::string& to) {
  // A unique file is made for its owner alone; the output it becomes gets
  // the permissions any new file would.
  mode_t mask = umask(0);
  umask(mask);
  chmod(from.c_str(), 0666 & ~mask);
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void RealHost::console_write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void RealHost::console_flush() { std::fflush(stdout); }

std::optional<std::string> RealHost::read_console_line() {
  std::string line;
  if (!std::getline(std::cin, line)) {
    if (line.empty()) return std::nullopt;
  }
  return line;
}

std::optional<std::string> RealHost::read_standard_input() {
  // Through std::cin, the stream read_console_line takes its lines from. It
  // reads through stdin, whose error flag tells a closed or failing standard
  // input from an empty one: the stream sees both as the end of input.
  std::string data;
  std::vector<char> chunk(1 << 16);
  while (std::cin.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || std::cin.gcount() > 0) {
    data.append(chunk.data(), static_cast<size_t>(std::cin.gcount()));
  }
  if (std::cin.bad() || std::ferror(stdin)) return std::nullopt;
  return data;
}

void RealHost::error_write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

std::optional<std::string> RealHost::get_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

int64_t RealHost::now() { return static_cast<int64_t>(std::time(nullptr)); }

std::tm RealHost::local_time(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm result{};
  localtime_r(&t, &result);
  return result;
}

std::tm RealHost::utc_time(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm result{};
  gmtime_r(&t, &result);
  return result;
}
