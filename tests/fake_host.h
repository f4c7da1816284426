// An in-memory host for tests: files in a map, captured console output,
// scripted standard input, a fixed clock and environment.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "base/host.h"

class FakeHost : public Host {
 public:
  std::map<std::string, std::string> files;  ///< name -> contents
  std::set<std::string> unwritable;          ///< names that cannot be created
  std::set<std::string> unreadable;          ///< names that cannot be read
  std::string console;
  std::string error_output;                   ///< what went to standard error
  std::optional<std::string> stdin_line;
  std::optional<std::string> stdin_text;      ///< standard input read whole (source "-")
  std::map<std::string, std::string> env;
  int64_t clock = 851220000;  // a fixed moment, so listings and objects are stable
  int64_t local_offset = 0;   ///< seconds the local time zone is ahead of UTC
  int unique_counter = 0;
  /// Writes to the named file fail (a unique file made from "<name>.XXXXXX"
  /// takes the limits of <name>, as an output written under it does) after this many bytes (disk full).
  std::map<std::string, size_t> write_limit;
  /// Closing the named file reports lost data (a full disk seen only when
  /// the last buffer is flushed); what was written stays.
  std::set<std::string> close_fails;

  /// After its first read, a file named here holds this text instead: a
  /// file that changes while the run goes on.
  std::map<std::string, std::string> changes_after_read;

  std::optional<std::string> read_file(const std::string& name) override;
  /// The name itself, when a file of that name exists.
  std::optional<std::string> file_identity(const std::string& name) override;
  std::unique_ptr<HostFile> open_file(const std::string& name) override;
  std::unique_ptr<HostFile> create_file(const std::string& name) override;
  std::unique_ptr<HostFile> create_unique_file(const std::string& name_template, std::string& name) override;
  bool remove_file(const std::string& name) override;
  bool rename_file(const std::string& from, const std::string& to) override;
  void remove_on_signal(const std::string& name, bool remove) override;
  /// What a signal would remove now.
  std::set<std::string> signal_removals;
  std::unique_ptr<HostFile> create_scratch_file() override;
  int scratch_files_open = 0;   ///< scratch files not yet closed or destroyed
  bool scratch_fails = false;   ///< scratch files cannot be created
  void console_write(std::string_view text) override { console.append(text); }
  void console_flush() override {}
  std::optional<std::string> read_console_line() override { return stdin_line; }
  std::optional<std::string> read_standard_input() override { return stdin_text; }
  void error_write(std::string_view text) override { error_output.append(text); }
  std::optional<std::string> get_env(const std::string& name) override;
  int64_t now() override { return clock; }
  std::tm local_time(int64_t seconds) override;
  std::tm utc_time(int64_t seconds) override;

  bool has(const std::string& name) const { return files.count(name) != 0; }
  /// The names of every file there is, in order.
  std::set<std::string> file_names() const {
    std::set<std::string> out;
    for (const auto& [name, contents] : files) out.insert(name);
    return out;
  }
};
