// Host backed by the operating system.
#pragma once

#include "base/host.h"

class RealHost : public Host {
 public:
  std::optional<std::string> read_file(const std::string& name) override;
  std::optional<std::string> file_identity(const std::string& name) override;
  std::unique_ptr<HostFile> open_file(const std::string& name) override;
  std::unique_ptr<HostFile> create_file(const std::string& name) override;
  std::unique_ptr<HostFile> create_unique_file(const std::string& name_template,
                                               std::string& name) override;
  bool remove_file(const std::string& name) override;
  bool rename_file(const std::string& from, const std::string& to) override;
  void remove_on_signal(const std::string& name, bool remove) override;
  std::unique_ptr<HostFile> create_scratch_file() override;
  void console_write(std::string_view text) override;
  void console_flush() override;
  std::optional<std::string> read_console_line() override;
  std::optional<std::string> read_standard_input() override;
  void error_write(std::string_view text) override;
  std::optional<std::string> get_env(const std::string& name) override;
  int64_t now() override;
  std::tm local_time(int64_t seconds) override;
  std::tm utc_time(int64_t seconds) override;
};

/// Installs the handler of SIGINT, SIGTERM, SIGHUP and SIGPIPE: it removes the files
/// named through remove_on_signal and exits with 128 plus the signal number.
/// A signal ignored when the program starts is left ignored.
void install_signal_cleanup();

/// Lets the heap take large pages: a run allocates many small records
/// (symbols, section bytes, relocations), and with ordinary pages each
/// page of them costs a fault when first touched and a translation miss
/// on the lookups that land all over them. The heap is grown by 64 MiB at
/// once and that stretch is advised for transparent huge pages; memory is
/// still only taken as it is touched. Advice only: where the system has
/// no such pages, or the allocator is not glibc's, nothing changes.
void use_large_heap_pages();

/// Advises `bytes` from `p` (a block aligned to 2 MiB) for transparent
/// huge pages. Advice only: without it the pages are ordinary.
void advise_huge_pages(void* p, size_t bytes);
