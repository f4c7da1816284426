// Source lines from the main source, the copy and include files it names,
// and (during an expansion) the temporary macro file; the copy-file stack
// and the include search path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "source/input_stream.h"

struct Assembler;

constexpr int MAX_LINE = 200;         ///< characters of a source line, line feed excluded
constexpr int MAX_COPY_DEPTH = 10;    ///< copy and include files open at once
constexpr size_t MAX_JOINED_PATH = 200;

/// The including file's state, saved while a copy file is read.
struct CopySlot {
  InputStream* input = nullptr;
  std::unique_ptr<InputStream> owned;  ///< the including copy file, if it was one
  std::string file_name;
  std::string directory;  ///< its entry 0 of the include path
  uint32_t line = 0;
  bool list_source = false;
  char file_letter = ' ';
};

struct SourceState {
  std::string line_buffer = "\n";  ///< the current line, always ending in one line feed
  std::unique_ptr<InputStream> main_stream;  ///< the main source, kept while others are read
  InputStream* input_stream = nullptr;       ///< where lines come from now
  std::unique_ptr<InputStream> copy_stream;  ///< the innermost copy file, when one is open
  std::vector<CopySlot> copy_stack;          ///< depth is its size
  std::string current_file_name;
  char current_file_letter = ' ';
  char next_file_letter = 'A';
  uint32_t current_line = 0;  ///< 32 bits: long files keep correct numbers
  bool list_source = false;
  std::string found_dir;
  std::string file_name_text;
};

/// Reads the next line of the current input into line_buffer and sets
/// end_of_source when nothing could be read.
void read_source_line(Assembler& as);
/// The statement loop's line fetch: closes finished copy files, prepares the
/// scanner and listing state and counts the line.
void fetch_line(Assembler& as);

void push_copy_file(Assembler& as);
/// Closes the innermost copy file; false when only the main source is open.
bool pop_copy_file(Assembler& as);
/// Closes every copy file, innermost first.
void close_copy_files(Assembler& as);

/// Opens `name` directly when it has a directory part, else along the
/// include path; sets found_dir.
std::unique_ptr<InputStream> open_on_search_path(Assembler& as, const std::string& name);
/// Reads a file-name operand into file_name_text; false after a diagnostic.
bool read_file_name(Assembler& as);

/// The variant of the .copy and .include rows.
enum CopyKind : uint8_t {
  COPY_LISTED = 0,    ///< .copy: the file's lines are listed
  COPY_UNLISTED = 1,  ///< .include: they are not
};

void directive_copy(Assembler& as);
