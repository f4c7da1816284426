// The input stack: the main source at the bottom, then the copy and include
// files it names, then (during an expansion) macro bodies. Each frame holds
// its stream, the name and letter diagnostics and the listing print, its
// line count, its directory for the include search, whether its lines are
// listed and its nesting level; the top frame is where lines come from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "source/input_stream.h"

enum FrameKind : uint8_t {
  FRAME_MAIN,   ///< the main source
  FRAME_COPY,   ///< a .copy or .include file
  FRAME_MACRO,  ///< a macro body read from the temporary macro file
};

struct InputFrame {
  FrameKind kind = FRAME_MAIN;
  std::unique_ptr<InputStream> stream;
  std::string file_name;  ///< as written in the directive; the source name for the main file
  std::string path;       ///< the path a copy file was opened under; empty for the main file
  std::string directory;  ///< where a plain name copied from this file is looked for first
  uint32_t line = 0;      ///< last line read from this file; 32 bits keep long files right
  char file_letter = ' ';
  bool list_source = false;  ///< this file's lines are listed
  int level = 0;             ///< frames of the same kind open below this one, plus one (0 for the main file)
  uint64_t serial = 0;       ///< tells frames apart, so that a mark is never used on another stream
};

/// A position in one frame's stream, to read a loop body again.
struct InputMark {
  uint64_t serial = 0;
  uint64_t position = 0;
};

class InputStack {
 public:
  /// The bottom frame is always there, with no stream until open_main.
  InputStack() { frames_.emplace_back(); }
  /// Makes `stream` the main source, alone on the stack, with no name yet.
  void open_main(std::unique_ptr<InputStream> stream, std::string directory);
  /// Starts a pass: closes every frame above the main source, rewinds it and
  /// gives it its name and listing flag; file letters start again at "A".
  void begin_pass(std::string file_name, bool list_source);

  bool has_main() const { return frames_.front().stream != nullptr; }
  InputFrame& top() { return frames_.back(); }
  const InputFrame& top() const { return frames_.back(); }
  /// Frames above the main source.
  size_t depth() const { return frames_.size() - 1; }
  /// The frame `index` places above the main source (0: the main source).
  const InputFrame& frame(size_t index) const { return frames_[index]; }
  /// Copy and include files open.
  int copy_depth() const { return copy_depth_; }

  /// Puts a frame on top; its level and serial are set here.
  void push(InputFrame frame);
  /// Closes the top frame; false when only the main source is open.
  bool pop();
  /// Closes every frame above the main source, innermost first.
  void pop_to_main();

  /// The letter of the next copy file opened in this pass: "A" to "Z", then "+".
  char take_file_letter();

  InputMark mark() const { return {top().serial, top().stream ? top().stream->tell() : 0}; }
  /// Seeks the top frame's stream back to `m`; false when `m` was taken in
  /// another frame or lies outside the stream.
  bool seek(const InputMark& m);

 private:
  std::vector<InputFrame> frames_;
  int copy_depth_ = 0;
  int macro_depth_ = 0;
  char next_file_letter_ = 'A';
  uint64_t next_serial_ = 1;
};
