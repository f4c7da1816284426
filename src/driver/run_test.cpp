#include "driver/run.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "asm_fixture.h"
#include "coff_reader.h"

namespace {

TEST(Run, FatalWarnings) {
  struct Case {
    const char* source;
    std::vector<std::string> args;
    int status;
    const char* ending;  ///< end of the console output
  } cases[] = {
      {" .byte 300\n", {"--fatal-warnings"}, 1,
       "\n No Errors, 1 Warning\n\nWarnings in source with --fatal-warnings - Assembler Aborted\n\n"
       "\n\n Assembler run failed for t.asm !"},
      {" .wmsg \"w\"\n", {"--fatal-warnings"}, 1,
       "\nWarnings in source with --fatal-warnings - Assembler Aborted\n\n\n\n Assembler run failed for t.asm !"},
      {" .byte 300\n nonsense\n", {"--fatal-warnings"}, 1,
       "\nErrors in source - Assembler Aborted\n\n\n\n Assembler run failed for t.asm !"},
      {" .byte 300\n", {}, 0, "\n No Errors, 1 Warning\n\n\n Assembler run completed for t.asm !"},
      {" .byte 3\n", {"--fatal-warnings"}, 0, " PASS 2\n\n\n Assembler run completed for t.asm !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    EXPECT_EQ(c.status, f.assemble(c.source, c.args));
    const std::string& console = f.console();
    std::string ending = c.ending;
    // Checked first because the subtraction below is unsigned: a console shorter than the ending
    // would make it wrap to a huge position.
    ASSERT_GE(console.size(), ending.size());
    EXPECT_EQ(ending, console.substr(console.size() - ending.size()));
    // The object file must exist exactly when the run succeeds, so a warning made fatal may not
    // leave t.obj behind.
    EXPECT_EQ(c.status == 0, f.host.has("t.obj"));
  }
}

TEST(Run, SourceFromStandardInput) {
  AsmFixture f;
  f.host.stdin_text = " .word 7\n nonsense\n";
  EXPECT_EQ(1, f.run({"-", "-l"}));
  EXPECT_NE(std::string::npos, f.console().find("\"-\", line 2:  INVALID OPCODE"));
  EXPECT_NE(std::string::npos, f.file("stdin.lst").find("        1 0000   0007              .word 7\n"));

  AsmFixture clean;
  clean.host.stdin_text = " .word 7\n";
  EXPECT_EQ(0, clean.run({"-", "-q"}));
  // The word 7 is stored low byte first.
  EXPECT_EQ("07 00", clean.section_hex(".text"));
  EXPECT_TRUE(clean.host.has("stdin.obj"));

  AsmFixture unreadable;  // standard input closed or failing
  EXPECT_EQ(1, unreadable.run({"-"}));
  EXPECT_NE(std::string::npos, unreadable.console().find("\n>> cannot open source file : -\n"));
}

// SOURCE_DATE_EPOCH is the run's time for the object's time stamp and the
// listing's date, shown in UTC (the local zone here is two hours ahead);
// unset, the clock and the local time count. --s still writes time stamp 0.
TEST(Run, SourceDateEpochIsTheRunsTime) {
  struct Case {
    const char* what;
    std::optional<std::string> epoch;
    std::vector<std::string> args;
    uint32_t timdat;
    const char* date;  ///< on the listing's first line
  } cases[] = {
      {"unset: the clock in local time", std::nullopt, {}, 851220000, "Sun Dec 22 04:00:00 1996"},
      {"set: that time in UTC", "1700000000", {}, 1700000000, "Tue Nov 14 22:13:20 2023"},
      {"the epoch itself", "0", {}, 0, "Thu Jan 01 00:00:00 1970"},
      {"the last time stamp there is", "4294967295", {}, 4294967295u, "Sun Feb 07 06:28:15 2106"},
      {"with --s", "1700000000", {"--s"}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    f.host.local_offset = 7200;
    if (c.epoch) f.host.env["SOURCE_DATE_EPOCH"] = *c.epoch;
    std::vector<std::string> args = c.args;
    args.push_back("-l");
    ASSERT_EQ(0, f.assemble(" .word 1\n", args));
    CoffFile obj;
    std::string error;
    ASSERT_TRUE(read_coff(f.file("t.obj"), obj, error)) << error;
    EXPECT_EQ(c.timdat, obj.timdat);
    std::string listing = f.file("t.lst");
    if (c.date) {
      EXPECT_NE(std::string::npos, listing.substr(0, listing.find('\n')).find(c.date)) << listing;
    }
  }
}

// A value that is no number of seconds since 1970 fitting the object's
// 32-bit time stamp ends the run, naming the variable and the value,
// before any file is written or removed.
TEST(Run, InvalidSourceDateEpochEndsTheRun) {
  for (const char* epoch : {"", "abc", "-1", "+5", " 17", "17 ", "1.5", "4294967296", "99999999999999999999999"}) {
    SCOPED_TRACE(std::string("\"") + epoch + "\"");
    AsmFixture f;
    f.host.env["SOURCE_DATE_EPOCH"] = epoch;
    f.host.files["t.obj"] = "an earlier object";
    EXPECT_EQ(1, f.assemble(" .word 1\n", {"-l", "--f"}));
    EXPECT_NE(std::string::npos, f.console().find(std::string("\n>> invalid SOURCE_DATE_EPOCH : ") + epoch + "\n"))
        << f.console();
    EXPECT_EQ((std::set<std::string>{"t.asm", "t.obj"}), f.host.file_names());
    EXPECT_EQ("an earlier object", f.file("t.obj"));
  }
}

}  // namespace
