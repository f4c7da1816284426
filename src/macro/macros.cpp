// Macro definitions and expansions. A definition is stored in the temporary
// macro file as its header line, its body and its .endm line; a call pushes
// a frame of the input stack that reads the stored copy, so the statement
// loop assembles the body like source lines until the copy's .endm pops it.
#include "macro/macros.h"

#include "base/fatal.h"
#include "cond/blocks.h"
#include "driver/assembler.h"
#include "driver/statement.h"
#include "driver/statement_record.h"
#include "macro/library.h"
#include "source/subst.h"

namespace {

// The rest of the .macro line after the directive name, up to the end of
// the statement: the parameter list with its leading blanks, no comment.
std::string rest_of_statement(const ScanState& s) {
  std::string text = rest_of_text(s, true);
  bool quoted = false;
  size_t end = 0;
  for (; end < text.size(); ++end) {
    char c = text[end];
    if (c == '"') quoted = !quoted;
    if ((c == ';' && !quoted) || c == '\n') break;
  }
  return text.substr(0, end);
}

// The nesting of .macro and .endm in a definition's body; true at the
// .endm that ends the definition.
bool ends_definition(Assembler& as, int& nesting) {
  DirectiveNumber d = peek_line_directive(as);
  if (d == DIR_MACRO) ++nesting;
  if (d != DIR_ENDM) return false;
  if (nesting == 0) return true;
  --nesting;
  return false;
}

// The .macro line is listed before the lines of its definition, with its
// message.
void list_macro_line(Assembler& as, const Statement& st) {
  list_statement(as, st);
  if (as.diag.pending) flush_message(as);
}

// The path of the file being read, as --diagnostics=gnu names it.
const std::string& source_path(const Assembler& as) {
  const InputFrame& file = as.source.input.top();
  return file.path.empty() ? file.file_name : file.path;
}

// A definition read from a source file goes straight into the temporary
// file, each line noted with its place in the source; lines starting with
// "!" are listed but not stored. Its lines are listed under the
// directive-listing switch.
uint64_t store_definition(Assembler& as, const Statement& st, const std::string& header) {
  uint64_t position = temp_macro_end(as);
  write_temp_macro_text(as, header + "\n", &source_path(as), as.source.input.top().line);
  list_macro_line(as, st);
  int nesting = 0;
  for (;;) {
    fetch_line(as);
    if (as.pass.end_of_source) {
      report_message(as, MSG_MISSING_ENDM_DIRECTIVE);
      write_temp_macro_text(as, macro_closing_lines(nesting + 1));
      return position;
    }
    if (as.source.line[0] != '!') {
      write_temp_macro_text(as, as.source.line, &source_path(as), as.source.input.top().line);
      if (ends_definition(as, nesting)) return position;  // the statement loop lists the .endm line
    }
    list_passed_line(as, LISTED_AS_DIRECTIVE);
  }
}

// A definition met inside an expansion comes from the temporary file
// itself: it is gathered first and appended whole, so the reading never
// meets what is being written. Its lines are listed as source lines.
uint64_t store_definition_in_expansion(Assembler& as, const Statement& st, const std::string& header) {
  std::string text = header + "\n";
  int nesting = 0;
  list_macro_line(as, st);
  for (;;) {
    fetch_line(as);
    if (as.pass.end_of_source) {
      report_message(as, MSG_MISSING_ENDM_DIRECTIVE);
      text += macro_closing_lines(nesting + 1);
      break;
    }
    text += line_to_scan(as);
    if (ends_definition(as, nesting)) break;  // the statement loop lists the .endm line
    list_passed_line(as, LISTED_AS_SOURCE);
  }
  uint64_t position = temp_macro_end(as);
  write_temp_macro_text(as, text);
  // An expansion that ran out of text stays at its end: the definition just
  // appended there is not a line of it.
  InputStream& in = *as.source.input.top().stream;
  if (as.pass.end_of_source && as.source.input.top().kind == FRAME_MACRO) in.seek(temp_macro_end(as));
  return position;
}

// The stored header line names the macro and holds its parameters; a
// mismatch means the file no longer holds what was written.
void read_header(Assembler& as, const Operation& entry) {
  fetch_line(as);
  LineFields fields = read_line_fields(as);
  const std::string& op = fields.operation;
  if (as.pass.end_of_source || fields.label != entry.name || (op != ".MACRO" && op != "$MACRO")) {
    fatal_io_error("corrupt temporary macro file");
  }
}

// Binds the call's arguments to the parameters of the header line, in
// order; surplus arguments go to the last parameter, joined by commas.
void bind_parameters(Assembler& as, std::vector<MacroArg>& args) {
  ScanState& s = as.scan;
  s.subst_suppressed = true;
  size_t positions = 0;
  std::string last_parameter;
  next_token(as);
  while (s.token_kind != TOK_END) {
    if (local_subst_count(as, as.macro.macro_depth) >= MAX_LOCAL_SUBSTS) {
      report_message(as, MSG_TOO_MANY_LOCAL_SUBSTITUTION_SYMBOLS);
      break;
    }
    if (s.token_kind == TOK_IDENT) {
      MacroArg arg = positions < args.size() ? std::move(args[positions]) : MacroArg{};
      define_local_subst(as, s.token_text, std::move(arg.text), arg.quoted);
      last_parameter = s.token_text;
    } else {
      report_message(as, MSG_MACRO_PARAMETER_IS_NOT_A_VALID_SYMBOL);
    }
    ++positions;
    next_token(as);
    if (s.token_kind == TOK_END) break;
    if (s.token_kind != TOK_COMMA) report_message(as, MSG_COMMA_MISSING);
    next_token(as);
  }
  s.subst_suppressed = false;
  if (local_subst_count(as, as.macro.macro_depth) == 0) {
    if (!args.empty()) report_message(as, MSG_NO_PARAMETERS_FOR_MACRO_ARGUMENTS);
    return;
  }
  SubstSymbol* last = last_parameter.empty() ? nullptr : lookup_subst(as, last_parameter);
  if (args.size() <= positions || !last) return;
  std::string joined = subst_value(*last);
  for (size_t i = positions; i < args.size(); ++i) joined += "," + args[i].text;
  give_own_string(*last, std::move(joined));
}

// The line that ends an expansion is not listed.
void finish_expansion(Assembler& as, Statement& st) {
  st.listing = LISTED_NEVER;
  drop_local_substs(as, as.macro.macro_depth);
  end_expansion(as);
}

// Appends one character of an argument, keeping 200.
void append_arg_char(MacroArg& arg, char c, bool& too_long) {
  if (arg.text.size() < MAX_ARG_LENGTH) {
    arg.text.push_back(c);
  } else {
    too_long = true;
  }
}

// Stores a finished argument: without the blanks around it (a tab is part
// of the argument), the 33rd and later dropped.
void store_argument(Assembler& as, std::vector<MacroArg>& args, MacroArg& arg, bool too_long) {
  if (too_long) report_message(as, MSG_SUBSTITUTION_SYMBOL_STRING_TOO_LONG);
  size_t first = arg.text.find_first_not_of(' ');
  size_t last = arg.text.find_last_not_of(' ');
  arg.text = first == std::string::npos ? std::string() : arg.text.substr(first, last - first + 1);
  if (args.size() >= MAX_MACRO_ARGS) {
    report_message(as, MSG_TOO_MANY_LOCAL_SUBSTITUTION_SYMBOLS);
  } else {
    args.push_back(std::move(arg));
  }
  arg = MacroArg{};
}

}  // namespace

std::string macro_header_line(const std::string& name, const std::string& parameters) {
  return name + " .MACRO " + parameters;
}

std::string macro_closing_lines(int open) {
  std::string text;
  for (int i = 0; i < open; ++i) text += " .endm\n";
  return text;
}

// line -> [label] [operation [rest]] | "*" comment | blank
LineFields read_line_fields(Assembler& as) {
  ScanState& s = as.scan;
  bool suppressed = s.subst_suppressed;
  s.subst_suppressed = true;
  LineFields out;
  next_char(as);
  if (s.char_class != CLASS_END && s.current_char != '*') {
    s.operation_field_mode = true;
    next_token(as);
    if (s.token_at_column1 && s.token_kind == TOK_IDENT) {
      out.label = s.token_text;
      next_token(as);
    }
    s.operation_field_mode = false;
    if (s.token_kind == TOK_IDENT) out.operation = s.token_text;
    out.rest = rest_of_statement(s);
  }
  s.subst_suppressed = suppressed;
  fold_upper(out.label);
  fold_upper(out.operation);
  return out;
}

// arguments -> argument {"," argument}; argument -> {character | '"' string '"'}
std::vector<MacroArg> parse_macro_arguments(Assembler& as) {
  ScanState& s = as.scan;
  std::vector<MacroArg> args;
  skip_blanks(as);
  if (s.char_class == CLASS_END) return args;
  MacroArg arg;
  bool too_long = false;
  for (;;) {
    if (s.char_class == CLASS_END) break;
    if (s.char_class == CLASS_OTHER && s.current_char == ',') {
      store_argument(as, args, arg, too_long);
      too_long = false;
      next_char(as);
    } else if (s.char_class == CLASS_OTHER && s.current_char == '"') {
      next_token(as);  // the string, up to its closing quote
      for (char c : s.token_string) append_arg_char(arg, c, too_long);
      arg.quoted = true;
    } else {
      append_arg_char(arg, static_cast<char>(s.current_char), too_long);
      next_char(as);
    }
  }
  store_argument(as, args, arg, too_long);
  return args;
}

// The call line is listed, with its address, before the expansion's lines;
// the stored header line read after it is not.
void invoke_macro(Assembler& as, Statement& st, Operation& entry) {
  std::vector<MacroArg> args = parse_macro_arguments(as);
  st.form = FORM_ADDRESS;
  list_statement(as, st);
  if (as.diag.pending) flush_message(as);
  if (entry.entry_kind == ENTRY_LIBRARY_MACRO && !load_library_macro(as, entry)) return;
  if (!begin_expansion(as, entry.macro_position)) return;
  as.macro.levels.back().name = entry.name;
  read_header(as, entry);
  bind_parameters(as, args);
  st.listing = LISTED_NEVER;
}

// The loops opened inside the open expansions end with their current
// iteration: each is met again only through the calls now refused.
static void end_loops_of_expansions(Assembler& as) {
  int outside = as.macro.levels.empty() ? 0 : as.macro.levels.front().saved_loop_depth + 1;
  int seen = 0;
  for (BlockEntry& e : as.cond.blocks) {
    if (e.kind != BLOCK_LOOP) continue;
    if (seen++ >= outside && e.count > 1) e.count = 1;
  }
}

bool begin_expansion(Assembler& as, uint64_t position) {
  MacroState& m = as.macro;
  if (m.unwinding || m.macro_depth + 1 >= MAX_MACRO_DEPTH) {
    report_message(as, MSG_MAXIMUM_MACRO_NESTING_LEVEL_EXCEEDED);
    if (!m.unwinding) end_loops_of_expansions(as);
    m.unwinding = m.macro_depth >= 0;
    return false;
  }
  InputStack& input = as.source.input;
  InputFrame frame;
  frame.kind = FRAME_MACRO;
  frame.stream = std::make_unique<InputStream>(&m.temp_contents);
  if (!frame.stream->seek(position)) fatal_io_error("cannot read temporary macro file");
  // Diagnostics and the listing name the file and line of the call.
  const InputFrame& caller = input.top();
  frame.file_name = caller.file_name;
  frame.path = caller.path;
  frame.directory = caller.directory;
  frame.line = caller.line;
  frame.file_letter = caller.file_letter;
  frame.list_source = caller.list_source;
  input.push(std::move(frame));
  ++m.macro_depth;
  m.levels.push_back({m.current_invocation, as.cond.loop_depth, {}});
  begin_local_substs(as, m.macro_depth);
  m.current_invocation = ++m.invocation_count;
  return true;
}

void end_expansion(Assembler& as) {
  MacroState& m = as.macro;
  if (m.macro_depth < 0) return;
  // .list, .nolist and .option N in the body go on applying after it, as
  // they do after a loop: the caller takes the listing state the body left.
  bool list_source = as.source.input.top().list_source;
  as.source.input.pop();
  as.source.input.top().list_source = list_source;
  MacroLevel level = m.levels.back();
  m.levels.pop_back();
  --m.macro_depth;
  m.current_invocation = m.macro_depth >= 0 ? level.saved_invocation : 0;
  if (m.macro_depth < 0) m.unwinding = false;
  // Loops left unfinished in the expansion end with it.
  as.cond.loop_depth = level.saved_loop_depth;
}

// name .macro [parameter {, parameter}]
void directive_macro(Assembler& as, Statement& st) {
  if (!st.has_label) {
    report_message(as, MSG_MISSING_MACRO_NAME);
    return;
  }
  bool in_expansion = as.source.input.top().kind == FRAME_MACRO;
  // A macro may take over an instruction or directive name: its entry goes
  // in front of the one it hides, which comes back when macros are dropped
  // at the start of pass 2.
  Operation* entry = find_operation(as.symbols, st.label_name);
  std::string name = st.label_name.str();
  if (!entry || (entry->entry_kind != ENTRY_MACRO && entry->entry_kind != ENTRY_LIBRARY_MACRO)) {
    if (!entry) fold_upper(name);
    entry = new_operation(as.symbols, st.label_name, ENTRY_MACRO);
    insert_operation(as.symbols, entry);
  }
  entry->entry_kind = ENTRY_MACRO;
  std::string header = macro_header_line(name, rest_of_statement(as.scan));
  entry->macro_position =
      in_expansion ? store_definition_in_expansion(as, st, header) : store_definition(as, st, header);
  st.has_label = false;
}

void directive_endm(Assembler& as, Statement& st) {
  if (as.macro.macro_depth < 0) {
    report_message(as, MSG_UNEXPECTED_ENDM_DIRECTIVE_ENCOUNTERD);
    return;
  }
  finish_expansion(as, st);
}

// The rest of the expansion is skipped unlisted; the .mexit line itself
// only shows a message.
void directive_mexit(Assembler& as, Statement& st) {
  if (as.macro.macro_depth < 0) {
    report_message(as, MSG_MEXIT_DIRECTIVE_ENCOUNTERED_OUTSIDE_MACRO);
    return;
  }
  if (skip_block(as, st, SKIP_TO_ENDM, LISTED_NEVER) == SKIP_NONE) {
    report_message(as, MSG_MISSING_ENDM_DIRECTIVE);
    return;
  }
  finish_expansion(as, st);
}

// .var name {, name}: empty local substitution symbols of the expansion.
// Outside an expansion the line is listed as a source line, with its
// message.
void directive_var(Assembler& as, Statement& st) {
  if (as.macro.macro_depth < 0) {
    report_message(as, MSG_VAR_DIRECTIVE_ENCOUNTERED_OUTSIDE_MACRO);
    st.listing = LISTED_AS_SOURCE;
    return;
  }
  ScanState& s = as.scan;
  bool suppressed = s.subst_suppressed;
  s.subst_suppressed = true;
  next_token(as);
  while (s.token_kind != TOK_END) {
    if (local_subst_count(as, as.macro.macro_depth) >= MAX_LOCAL_SUBSTS) {
      report_message(as, MSG_TOO_MANY_LOCAL_SUBSTITUTION_SYMBOLS);
      break;
    }
    if (s.token_kind == TOK_IDENT) {
      define_local_subst(as, s.token_text, std::string(), true);
    } else {
      report_message(as, MSG_LOCAL_MACRO_VARIABLE_IS_NOT_A_VALID_SYMBOL);
    }
    next_token(as);
    if (s.token_kind == TOK_END) break;
    if (s.token_kind != TOK_COMMA) report_message(as, MSG_LOCAL_MACRO_VARIABLE_IS_NOT_A_VALID_SYMBOL);
    next_token(as);
  }
  s.subst_suppressed = suppressed;
}
