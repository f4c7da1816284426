/*
 * Drives whole assembler runs against an in-memory host, then reads the results back from the
 * host's files and console or from the Assembler the run left. assemble stores the source and goes
 * through run, which replaces the previous Assembler, so pointers got from symbol or section last
 * only until the next run. Those two and section_hex need an earlier run, while eval makes its own
 * when there is none.
 */
#include "asm_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "driver/run.h"

int AsmFixture::run(std::vector<std::string> args) {
  args.insert(args.begin(), "tavasm");
  as = std::make_unique<Assembler>(host);
  as->limits = limits;
  // Set before the run because pass 1 reads the switch as it sizes instructions; changing the
  // fixture's field later affects only the next run.
  as->target.replay_enabled = replay;
  status = run_assembler(*as, args);
  return status;
}

int AsmFixture::assemble(const std::string& source, std::vector<std::string> args) {
  host.files["t.asm"] = source;
  args.insert(args.begin(), "t.asm");
  return run(args);
}

std::string AsmFixture::file(const std::string& name) const {
  auto it = host.files.find(name);
  return it == host.files.end() ? std::string() : it->second;
}

std::vector<std::string> AsmFixture::messages() const {
  std::vector<std::string> out;
  std::istringstream in(host.console);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find(":  ");
    // Other console text is passed over: a diagnostic opens with a quote and holds both `", line `
    // and a colon with two spaces.
    if (line.rfind("\"", 0) == 0 && at != std::string::npos && line.find("\", line ") != std::string::npos) {
      out.push_back(line.substr(at + 3));
    }
  }
  return out;
}

Symbol* AsmFixture::symbol(const std::string& name) const { return as->symbols.symbol_table.find(name); }

std::vector<std::string> AsmFixture::messages_by_line() const {
  std::vector<std::string> out;
  std::istringstream in(host.console);
  std::string line;
  while (std::getline(in, line)) {
    size_t number = line.find("\", line ");
    size_t text = line.find(":  ");
    if (line.rfind("\"", 0) != 0 || number == std::string::npos || text == std::string::npos) continue;
    size_t digits = number + 8;
    out.push_back(line.substr(digits, text - digits) + ": " + line.substr(text + 3));
  }
  return out;
}

Section* AsmFixture::section(const std::string& name) const { return find_section(as->sections, name); }

std::string AsmFixture::section_hex(const std::string& name) const {
  std::string out;
  const Section* s = section(name);
  for (uint64_t i = 0; s && i < s->object.raw.size(); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x ", s->object.raw.byte_at(i));
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

void AsmFixture::check_text_cases(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(c.source);
    EXPECT_EQ(c.bytes, f.section_hex(".text"));
    EXPECT_EQ(c.messages, f.messages_by_line());
  }
}

ExprValue AsmFixture::eval(const std::string& text, const std::string& prelude) {
  return eval(text, prelude, EvalOptions{});
}

ExprValue AsmFixture::eval(const std::string& text, const std::string& prelude, EvalOptions options) {
  // With an empty prelude the symbols of the last run stay available to the expression.
  if (!as || !prelude.empty()) assemble(prelude);
  as->pass.pass_one = options.pass_one;
  // Cleared so that a diagnostic left by the run is not taken for one of this expression.
  as->diag.pending = false;
  set_source_line(as->source, " " + text + "\n");
  reset_scanner(*as);
  next_token(*as);
  ExprValue v;
  eval_expression(*as, v, options.allow_label_difference, options.real_mode);
  eval_message = as->diag.pending ? as->diag.pending_code : 0;
  eval_token = as->scan.token_kind;
  as->diag.pending = false;
  as->pass.pass_one = false;
  return v;
}
