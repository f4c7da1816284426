/*
 * Pins down the message table, the choice of the one message a statement keeps, the user-message
 * directives, the run summary and the GNU lines. The tests of pending messages call report_message
 * and flush_message on a bare Assembler over a FakeHost and set pass_one by hand, because the pass
 * decides whether a report is kept or only counted. Tests of whole runs assemble a source and
 * compare the console, listing, error file, error output and counts. The output is matched as
 * exact text, so a changed blank or newline in a format shows up here.
 */
#include "listing/diagnostics.h"

#include <gtest/gtest.h>

#include <set>

#include "asm_fixture.h"
#include "driver/passes.h"
#include "driver/run.h"

namespace {

TEST(MessageTable, RowsAreOrderedAndConsistent) {
  std::set<uint16_t> codes;
  uint16_t previous = 0;
  for (const MessageRow& row : message_rows()) {
    SCOPED_TRACE(row.text);
    // A code that occurs twice fails the insertion; together with the order check below, the codes
    // must rise strictly.
    EXPECT_TRUE(codes.insert(row.code).second);
    EXPECT_GE(row.code, previous);
    previous = row.code;
    EXPECT_LE(row.code >> 8, 13);
    // A zero high byte marks a warning, the same test is_error makes in diagnostics.cpp: 0x001F is
    // a warning, 0x0B03 an error with high byte 11.
    bool warning = (row.code >> 8) == 0;
    EXPECT_EQ(warning ? SEV_WARNING : SEV_ERROR, row.severity);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // it must hold for warnings and fail for errors.
    EXPECT_EQ(warning, std::string(row.text).rfind("WARNING - ", 0) == 0);
  }
  EXPECT_EQ("INVALID OPCODE", message_text(0x0B03));
  EXPECT_EQ("CLOSE (\")\") MISSING", message_text(0x0211));
  EXPECT_EQ("WARNING - SYMBOL DEFINED AFTER USE - NO OPTIMIZATION", message_text(0x001F));
  EXPECT_EQ("OFFSET MUST POINT TO EVEN (WORD) ADDRESS", message_text(0x0D2C));
  EXPECT_EQ("", message_text(0x0001));  // a gap of the table
}

TEST(ReportMessage, OnePendingMessagePerStatement) {
  struct Case {
    std::vector<MsgCode> reports;
    MsgCode kept;
  } cases[] = {
      {{MSG_INVALID_OPCODE, MSG_SYNTAX_ERROR}, MSG_INVALID_OPCODE},           // first error wins
      {{MSG_W_TRAILING_OPERAND_S, MSG_SYNTAX_ERROR}, MSG_SYNTAX_ERROR},      // an error displaces a warning
      {{MSG_SYNTAX_ERROR, MSG_W_TRAILING_OPERAND_S}, MSG_SYNTAX_ERROR},      // a warning never displaces
      {{MSG_W_LINE_TRUNCATED, MSG_W_TRAILING_OPERAND_S}, MSG_W_LINE_TRUNCATED},  // first warning stays
  };
  for (const Case& c : cases) {
    FakeHost host;
    Assembler as(host);
    // In pass 1 report_message returns before it sets pending, and flush_message returns before it
    // counts, so both need pass 2 here.
    as.pass.pass_one = false;
    for (MsgCode code : c.reports) report_message(as, code);
    EXPECT_TRUE(as.diag.pending);
    EXPECT_EQ(c.kept, as.diag.pending_code);
    // Flushing counts the kept message alone and clears pending for the next statement: two
    // reports leave a total of one, under errors or warnings by the kept code.
    flush_message(as);
    EXPECT_FALSE(as.diag.pending);
    bool error = (c.kept >> 8) != 0;
    EXPECT_EQ(error ? 1 : 0, as.diag.error_count);
    EXPECT_EQ(error ? 0 : 1, as.diag.warning_count);
  }
}

TEST(ReportMessage, NothingInPassOne) {
  FakeHost host;
  Assembler as(host);
  as.pass.pass_one = true;
  report_message(as, MSG_INVALID_OPCODE);
  EXPECT_FALSE(as.diag.pending);
}

TEST(ReportMessage, QuietRunsStillCountAndFail) {
  AsmFixture f;
  // The unknown operation is the one error and makes the run return 1; .wmsg adds the one warning.
  // With -q neither is shown, yet both are counted.
  EXPECT_EQ(1, f.assemble(" bad\n .wmsg \"w\"\n", {"-q"}));
  EXPECT_EQ("", f.console());
  EXPECT_EQ(1, f.as->diag.error_count);
  EXPECT_EQ(1, f.as->diag.warning_count);
}

TEST(UserMessages, CountsAndOutputs) {
  AsmFixture m;
  EXPECT_EQ(0, m.assemble(" .mmsg \"hello there\"\n"));
  EXPECT_NE(std::string::npos, m.console().find("\"t.asm\" line 1: ** USER MESSAGE **\n  hello there\n\n"));
  // Both counters only go up within a pass, so a sum of zero means that neither was touched.
  EXPECT_EQ(0, m.as->diag.error_count + m.as->diag.warning_count);

  AsmFixture w;
  // A warning alone leaves the return value at 0.
  EXPECT_EQ(0, w.assemble(" .wmsg \"careful\"\n", {"--f"}));
  EXPECT_EQ(1, w.as->diag.warning_count);
  // User messages never reach the error file; the summary does.
  EXPECT_EQ("\nt.asm: 1 Warning\n", w.file("t.err"));

  AsmFixture e;
  // The error count that .emsg raises is enough to make the run return 1, though the source has no
  // other fault.
  EXPECT_EQ(1, e.assemble(" .emsg \"stop\"\n"));
  EXPECT_NE(std::string::npos, e.console().find("\"t.asm\" line 1: ** USER ERROR **\n  stop\n\n"));
}

TEST(Summary, ConsoleErrorFileAndListing) {
  struct Case {
    const char* source;
    const char* console_tail;
    const char* error_file;
    const char* listing_tail;
  } cases[] = {
      {"A\n", "\n\n Assembler run completed for t.asm !", "", "\n No Errors,  No Warnings\n"},
      {" .wmsg \"w\"\n", "\n No Errors, 1 Warning\n\n\n Assembler run completed for t.asm !",
       "\nt.asm: 1 Warning\n", "\n No Errors, 1 Warning\n"},
      {" x\n y\n .wmsg \"a\"\n .wmsg \"b\"\n",
       "\n 2 Errors, 2 Warnings\n\nErrors in source - Assembler Aborted\n\n\n\n Assembler run failed for t.asm !",
       "\nt.asm:  2 Errors, 2 Warnings\n", "\n 2 Errors, 2 Warnings\n"},
      {" x\n", "\n 1 Error,  No Warnings\n\nErrors in source - Assembler Aborted\n\n\n\n Assembler run failed for t.asm !",
       "\nt.asm:  1 Error,  No Warnings", "\n 1 Error,  No Warnings\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(c.source, {"-l", "--f"});
    const std::string& out = f.console();
    std::string tail = c.console_tail;
    // Without this check a shorter output would make the unsigned subtraction below wrap round,
    // and substr would throw instead of the test failing cleanly.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(tail, out.substr(out.size() - tail.size()));
    std::string err = f.file("t.err");
    std::string expected_err = c.error_file;
    ASSERT_GE(err.size(), expected_err.size());
    EXPECT_EQ(expected_err, err.substr(err.size() - expected_err.size()));
    // The comparison of tails holds for any file when the expected tail is empty, so the run
    // without messages needs its own check that nothing was written.
    if (expected_err.empty()) {
      EXPECT_EQ("", err);
    }
    std::string lst = f.file("t.lst");
    std::string lst_tail = c.listing_tail;
    ASSERT_GE(lst.size(), lst_tail.size());
    EXPECT_EQ(lst_tail, lst.substr(lst.size() - lst_tail.size()));
  }
}

TEST(Summary, UndefinedSymbolsInBucketOrder) {
  FakeHost host;
  Assembler as(host);
  as.pass.pass_one = false;
  // The lookups for use enter the names without defining them, which is what puts them on the
  // list.
  for (const char* name : {"ZED", "A", "AB"}) find_symbol(as, LOOKUP_USE, name);
  Symbol* ext = find_symbol(as, LOOKUP_USE, "EXT");
  ext->state |= SYM_EXTERNAL;  // external references are not undefined
  print_run_summary(as);
  // The list follows the buckets, neither the order of first use nor the
  // alphabet: A is in bucket 65 ('A'), ZED in 144 (((90*2 + 69)*2 + 68) =
  // 566, rem 211) and AB in 196 (65*2 + 66).
  EXPECT_EQ("The following symbols are undefined:\n  A\n  ZED\n  AB\n", host.console);
}

TEST(Listing, LastErrorChainAcrossFiles) {
  AsmFixture f;
  f.host.files["inc"] = " bad2\n";
  f.assemble(" bad1\n .copy inc\n", {"-l"});
  std::string lst = f.file("t.lst");
  // The first message has none before it: last_error_line is still 0, and write_last_error_line
  // then prints nothing.
  EXPECT_EQ(std::string::npos, lst.find("LAST ERROR AT  0"));
  EXPECT_NE(std::string::npos, lst.find(" *********  INVALID OPCODE\nLAST ERROR AT  1\n"));
  EXPECT_NE(std::string::npos, f.console().find("\"inc\", line 1:  INVALID OPCODE"));
}

// The GNU form names the path a file was opened under, the line of the
// statement (of the call, for a macro's lines) and the severity; the
// console, the error file and the listing stay as they are without it.
TEST(GnuDiagnostics, NameThePathOpened) {
  auto run = [](FakeHost& host, std::vector<std::string> extra) {
    host.files["t.asm"] = "M .macro\n nonsense\n .endm\n .copy defs.inc\n .byte 300\n"
                          " .wmsg \"careful\"\n .emsg \"stop\"\n .mmsg \"fyi\"\n";
    host.files["inc/defs.inc"] = "; line 1\n nonsense\n M\n";
    std::vector<std::string> args = {"tavasm", "t", "-iinc", "-l", "--f"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_assembler(args, host);
  };
  FakeHost plain;
  EXPECT_EQ(1, run(plain, {}));
  EXPECT_EQ("", plain.error_output);

  FakeHost gnu;
  EXPECT_EQ(1, run(gnu, {"--diagnostics=gnu"}));
  EXPECT_EQ("inc/defs.inc:2: error: INVALID OPCODE (operation nonsense)\n"
            "t.asm:2: error: INVALID OPCODE (operation nonsense; in expansion of M called at inc/defs.inc:3)\n"
            "t.asm:5: warning: WARNING - VALUE TRUNCATED\n"
            "t.asm:6: warning: careful\n"
            "t.asm:7: error: stop\n"
            "t.asm:8: note: fyi\n",
            gnu.error_output);
  // The switch may add to the error output only; the console, listing and error file must match
  // the plain run character for character.
  EXPECT_EQ(plain.console, gnu.console);
  for (const char* name : {"t.lst", "t.err"}) EXPECT_EQ(plain.files[name], gnu.files[name]) << name;
  // The console names the copied file as the .copy statement wrote it, while the GNU line above
  // has the path with the directory from -i.
  EXPECT_NE(std::string::npos, gnu.console.find("\"defs.inc\", line 2:  INVALID OPCODE"));

  // Asked for, so -q does not silence them.
  FakeHost quiet;
  EXPECT_EQ(1, run(quiet, {"--diagnostics=gnu", "-q"}));
  EXPECT_EQ("", quiet.console);
  EXPECT_EQ(gnu.error_output, quiet.error_output);
}

}  // namespace
