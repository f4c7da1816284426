// Source lines from the top of the input stack (the main source, the copy
// and include files it names, and during an expansion the temporary macro
// file), copy files, and the include search path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/input_stack.h"
#include "source/opened_files.h"

struct Assembler;
struct Statement;

constexpr int MAX_LINE = 200;         ///< characters of a source line, line feed excluded
constexpr int MAX_COPY_DEPTH = 10;    ///< copy and include files open at once
constexpr size_t MAX_JOINED_PATH = 200;

struct SourceState {
  /// The current line, always ending in one line feed: a view of the main
  /// source's window when the line stands whole in it (no copy), else of
  /// line_storage. Valid until the next line is read or set.
  std::string_view line = "\n";
  std::string line_storage;  ///< the current line when it is a copy
  InputStack input;          ///< where lines come from: the top frame
  std::string found_dir;
  std::string found_path;    ///< the path open_on_search_path opened last
  OpenedFiles opened_files;  ///< every file read in the run, for --deps
  std::string file_name_text;
};

/// Reads the next line of the current input into line and sets
/// end_of_source when nothing could be read.
void read_source_line(Assembler& as);
/// Makes a copy of `text` the current line (a line read from a file ends
/// in a line feed; one set here need not).
void set_source_line(SourceState& src, std::string_view text);
/// The statement loop's line fetch: closes finished copy files, prepares the
/// scanner and listing state and counts the line. With
/// `leave_finished_files` false, the end of a copy file is the end: the file
/// stays on the input stack and end_of_source is set.
void fetch_line(Assembler& as, bool leave_finished_files = true);

/// Starts the pass over the main source (its name is known in pass 2 only).
void begin_source_pass(Assembler& as);

/// The main source: read through a window when the host can position the
/// file, else read whole; none when it cannot be opened.
std::unique_ptr<InputStream> open_main_source(Host& host, const std::string& name);

/// Opens `name` directly when it has a directory part, else along the
/// include path; sets found_dir and found_path and notes the file opened.
std::unique_ptr<InputStream> open_on_search_path(Assembler& as, const std::string& name);
/// Reads a file-name operand into file_name_text; false after a diagnostic.
bool read_file_name(Assembler& as);

/// The variant of the .copy and .include rows.
enum CopyKind : uint8_t {
  COPY_LISTED = 0,    ///< .copy: the file's lines are listed
  COPY_UNLISTED = 1,  ///< .include: they are not
};

void directive_copy(Assembler& as, Statement& st);
