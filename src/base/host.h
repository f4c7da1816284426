// The outside world as the assembler sees it: files, the console, the clock
// and the environment. RealHost talks to the operating system; tests use an
// in-memory FakeHost so that a whole run can execute in-process.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// An open file that can be written, read back and positioned (listing,
/// error file, temporary macro file, object file).
class HostFile {
 public:
  virtual ~HostFile() = default;
  /// Writes all of `data`; false when the file reports a write error.
  virtual bool write(std::string_view data) = 0;
  /// Reads up to `size` bytes into `out`; returns the number read (0 at end).
  virtual size_t read(char* out, size_t size) = 0;
  virtual bool seek(uint64_t position) = 0;
  virtual bool seek_end() = 0;
  virtual std::optional<uint64_t> tell() = 0;
  /// Empties the file and moves to its start.
  virtual bool truncate() = 0;
  /// Flushes and closes; false when anything written was lost.
  virtual bool close() = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  /// The whole contents of a file, or none when it cannot be opened or read.
  virtual std::optional<std::string> read_file(const std::string& name) = 0;
  /// What file a name opens: two names of one file (links, other paths)
  /// give the same answer. None when no file of that name exists.
  virtual std::optional<std::string> file_identity(const std::string& name) = 0;
  /// An existing regular file opened for reading, or none (no such file, or
  /// one that cannot be positioned such as a pipe: read_file still reads it).
  virtual std::unique_ptr<HostFile> open_file(const std::string& name) = 0;
  /// Creates or truncates a file for writing and reading.
  virtual std::unique_ptr<HostFile> create_file(const std::string& name) = 0;
  /// Creates a new file exclusively from a template whose last six
  /// characters are "XXXXXX"; `name` receives the name chosen.
  virtual std::unique_ptr<HostFile> create_unique_file(const std::string& name_template,
                                                       std::string& name) = 0;
  virtual bool remove_file(const std::string& name) = 0;
  /// Moves `from` to `to`, replacing any file of that name in one step.
  virtual bool rename_file(const std::string& from, const std::string& to) = 0;
  /// Adds `name` to (or takes it off) the files removed when a signal ends
  /// the run: temporary files and outputs not yet finished.
  virtual void remove_on_signal(const std::string& name, bool remove) = 0;
  /// A nameless scratch file, gone when closed, whatever happens to the run.
  virtual std::unique_ptr<HostFile> create_scratch_file() = 0;

  virtual void console_write(std::string_view text) = 0;
  virtual void console_flush() = 0;
  /// One line from standard input, without its newline; none at end of input.
  virtual std::optional<std::string> read_console_line() = 0;
  /// All of standard input as bytes (a source named "-"); none when it cannot be read.
  virtual std::optional<std::string> read_standard_input() = 0;
  /// Standard error, for the lines of --diagnostics=gnu.
  virtual void error_write(std::string_view text) = 0;

  virtual std::optional<std::string> get_env(const std::string& name) = 0;
  /// Seconds since the epoch.
  virtual int64_t now() = 0;
  /// Local calendar time of `seconds`.
  virtual std::tm local_time(int64_t seconds) = 0;
  /// Calendar time of `seconds` in UTC, the same on every machine.
  virtual std::tm utc_time(int64_t seconds) = 0;
};
