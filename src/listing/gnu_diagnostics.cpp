// The lines of --diagnostics=gnu. Lines of a macro expansion are named by
// the line of the definition they were stored from, as the temporary macro
// file records it, and the call by the line of the frame below (itself
// named so when it is an expansion too); text the assembler made (library
// members, definitions gathered in an expansion) has no such line and is
// named by its call.
#include "listing/gnu_diagnostics.h"

#include <optional>
#include <utility>

#include "base/format.h"
#include "driver/assembler.h"

namespace {

struct Place {
  std::string path;
  uint32_t line = 0;
};

// The path a file was opened under; the main source, which pass 1 reads
// without a name, by the name given.
const std::string& frame_path(const Assembler& as, const InputFrame& f) {
  if (!f.path.empty()) return f.path;
  return f.file_name.empty() ? as.options.source_name : f.file_name;
}

// The source line frame `index` of the input stack is at.
Place frame_place(const Assembler& as, size_t index) {
  const InputFrame& f = as.source.input.frame(index);
  if (f.kind == FRAME_MACRO && f.stream) {
    if (std::optional<std::pair<std::string, uint32_t>> origin = stored_line_origin(as.macro, f.stream->tell())) {
      return {origin->first, origin->second};
    }
  }
  return {frame_path(as, f), f.line};
}

// ", in expansion of NAME called at PATH:LINE" for the innermost expansion
// open; empty outside one.
std::string expansion_note(const Assembler& as) {
  const InputStack& input = as.source.input;
  size_t macro_frames = 0;
  size_t innermost = 0;
  for (size_t i = 0; i <= input.depth(); ++i) {
    if (input.frame(i).kind == FRAME_MACRO) {
      ++macro_frames;
      innermost = i;
    }
  }
  if (macro_frames == 0 || innermost == 0 || macro_frames > as.macro.levels.size()) return {};
  Place call = frame_place(as, innermost - 1);
  return strprintf("in expansion of %s called at %s:%u", as.macro.levels[macro_frames - 1].name.c_str(),
                   call.path.c_str(), call.line);
}

}  // namespace

void write_gnu_line(Assembler& as, const char* severity, std::string_view text, std::string_view subject) {
  if (!as.options.gnu_diagnostics) return;
  Place at = frame_place(as, as.source.input.depth());
  std::string extra(subject);
  std::string note = expansion_note(as);
  if (!note.empty()) extra += (extra.empty() ? "" : "; ") + note;
  if (!extra.empty()) extra = " (" + extra + ")";
  as.host.error_write(strprintf("%s:%u: %s: %.*s%s\n", at.path.c_str(), at.line, severity,
                                static_cast<int>(text.size()), text.data(), extra.c_str()));
}

void write_gnu_fatal(Assembler& as, std::string_view text) {
  if (!as.options.gnu_diagnostics) return;
  size_t start = text.find_first_not_of('\n');
  if (start == std::string_view::npos) return;
  text.remove_prefix(start);
  if (text.substr(0, 3) == ">> ") text.remove_prefix(3);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::string_view body = text;
  size_t cut = body.find('\n');  // one line: "Fatal I/O Error - ..." and the like
  if (cut != std::string_view::npos) body = body.substr(0, cut);
  // Between statements (before the first, after the last, between the
  // passes) no line is being read.
  const InputStack& input = as.source.input;
  if (!input.has_main() || input.frame(0).line == 0 || as.pass.end_of_source || as.pass.end_seen) {
    as.host.error_write(strprintf("tavasm: fatal error: %.*s\n", static_cast<int>(body.size()), body.data()));
    return;
  }
  Place at = frame_place(as, input.depth());
  std::string note = expansion_note(as);
  if (!note.empty()) note = " (" + note + ")";
  as.host.error_write(strprintf("%s:%u: fatal error: %.*s%s\n", at.path.c_str(), at.line,
                                static_cast<int>(body.size()), body.data(), note.c_str()));
}
