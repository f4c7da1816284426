// Runs the assembler in-process on a FakeHost and keeps the Assembler so a
// test can look inside it afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/assembler.h"
#include "fake_host.h"

struct AsmFixture {
  FakeHost host;
  std::unique_ptr<Assembler> as;
  int status = -1;
  RunLimits limits;  ///< given to each run's Assembler
  /// Off: each run parses and encodes every instruction in pass 2, none
  /// replayed from pass 1 (TargetState::replay_enabled).
  bool replay = true;

  /// Assembles `source` as "t.asm" with the given extra arguments.
  int assemble(const std::string& source, std::vector<std::string> args = {});
  /// Runs the command line as given (program name added).
  int run(std::vector<std::string> args);

  const std::string& console() const { return host.console; }
  std::string file(const std::string& name) const;
  /// The diagnostic texts of the console, in order ("INVALID OPCODE" ...).
  std::vector<std::string> messages() const;
  Symbol* symbol(const std::string& name) const;
  /// The diagnostics with their line numbers: "3: INVALID OPCODE".
  std::vector<std::string> messages_by_line() const;
  /// The section with this name, or null.
  Section* section(const std::string& name) const;
  /// The bytes a run left in the named section, as "01 02 ..."; empty when none.
  std::string section_hex(const std::string& name) const;

  /// A source, the bytes it leaves in .text and its diagnostics by line.
  struct TextCase {
    std::string source;
    std::string bytes;
    std::vector<std::string> messages;  ///< "line: MESSAGE"
  };
  /// Assembles each case in a fresh fixture and checks both.
  static void check_text_cases(const std::vector<TextCase>& cases);

  /// How eval() evaluates its expression.
  struct EvalOptions {
    bool allow_label_difference = true;
    RealMode real_mode = REAL_MODE_ANY;
    bool pass_one = false;  ///< evaluate under pass-1 rules
  };
  /// Assembles `prelude` (when given, or when no run was made yet), then evaluates `text` as
  /// an operand at the end of pass 2 (or under pass-1 rules), through the
  /// real tokenizer and evaluator. The diagnostic it records goes to
  /// eval_message, the token left current to eval_token.
  ExprValue eval(const std::string& text, const std::string& prelude = "");
  ExprValue eval(const std::string& text, const std::string& prelude, EvalOptions options);
  uint16_t eval_message = 0;
  uint32_t eval_token = 0;
};
