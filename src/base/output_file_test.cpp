// Outputs under a full disk, stale outputs of earlier runs, the files a
// signal would remove, and writes gathered into blocks.
#include "base/output_file.h"

#include <gtest/gtest.h>

#include <set>

#include "asm_fixture.h"
#include "base/fatal.h"

namespace {

TEST(OutputFile, AppearsUnderItsNameOnlyWhenClosed) {
  FakeHost host;
  host.files["out.bin"] = "old";
  std::unique_ptr<OutputFile> f = OutputFile::open(host, "out.bin", OutputFile::OUTPUT_RENAMED);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->write("new"));
  EXPECT_EQ("old", host.files["out.bin"]);  // the new bytes are elsewhere until the rename
  EXPECT_EQ(2u, host.files.size());
  EXPECT_EQ(1u, host.signal_removals.size());
  EXPECT_TRUE(f->close());
  EXPECT_EQ((std::set<std::string>{"out.bin"}), host.file_names());
  EXPECT_EQ("new", host.files["out.bin"]);
  EXPECT_TRUE(host.signal_removals.empty());

  std::unique_ptr<OutputFile> dropped = OutputFile::open(host, "out.bin", OutputFile::OUTPUT_RENAMED);
  ASSERT_TRUE(dropped);
  dropped->write("half");
  dropped.reset();  // never closed: the temporary file goes
  EXPECT_EQ((std::set<std::string>{"out.bin"}), host.file_names());
  EXPECT_EQ("new", host.files["out.bin"]);
  EXPECT_TRUE(host.signal_removals.empty());
}

TEST(OutputFile, FailedWriteOrCloseLeavesNothing) {
  for (bool close_fails : {false, true}) {
    SCOPED_TRACE(close_fails ? "close" : "write");
    FakeHost host;
    if (close_fails) {
      host.close_fails.insert("o");
    } else {
      host.write_limit["o"] = 2;
    }
    std::unique_ptr<OutputFile> f = OutputFile::open(host, "o", OutputFile::OUTPUT_RENAMED);
    ASSERT_TRUE(f);
    EXPECT_EQ(close_fails, f->write("abc"));
    EXPECT_EQ(close_fails, f->write("d"));  // a failed write stays failed
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(host.files.empty());
    EXPECT_TRUE(host.signal_removals.empty());
  }
  FakeHost host;
  host.write_limit["e"] = 1;
  std::unique_ptr<OutputFile> f = OutputFile::open(host, "e", OutputFile::OUTPUT_IN_PLACE, "no room\n");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->write("x"));
  try {
    f->write("y");
    ADD_FAILURE() << "a failed write with a failure text must end the run";
  } catch (const FatalError& e) {
    EXPECT_EQ("no room\n", e.text);
  }
  EXPECT_EQ("x", host.files["e"]);  // written in place: what reached the disk stays
}

// Small writes reach the file in blocks, in order, and whatever is held
// reaches it before any other operation looks at the file.
TEST(OutputFile, GathersWritesIntoBlocksAndPassesThemOnBeforeOtherOperations) {
  FakeHost host;
  std::unique_ptr<OutputFile> f = OutputFile::open(host, "f", OutputFile::OUTPUT_IN_PLACE, "", 8);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->write("abc"));
  EXPECT_TRUE(f->write("defgh"));  // exactly a block: still held
  EXPECT_EQ("", host.files["f"]);
  EXPECT_TRUE(f->write("i"));  // would overflow the block: the block goes first
  EXPECT_EQ("abcdefgh", host.files["f"]);
  EXPECT_TRUE(f->write("0123456789"));  // a block or more goes on at once, after what was held
  EXPECT_EQ("abcdefghi0123456789", host.files["f"]);
  EXPECT_TRUE(f->write("jk"));
  EXPECT_EQ(std::optional<uint64_t>(21), f->tell());
  EXPECT_EQ("abcdefghi0123456789jk", host.files["f"]);
  EXPECT_TRUE(f->write("lm"));
  ASSERT_TRUE(f->seek(19));
  char back[4] = {};
  EXPECT_EQ(4u, f->read(back, sizeof back));
  EXPECT_EQ("jklm", std::string(back, sizeof back));
  EXPECT_TRUE(f->write("n"));
  EXPECT_TRUE(f->seek_end());
  EXPECT_EQ("abcdefghi0123456789jklmn", host.files["f"]);
  EXPECT_TRUE(f->write("op"));
  EXPECT_TRUE(f->truncate());  // the held bytes are part of what is emptied
  EXPECT_EQ("", host.files["f"]);
  EXPECT_TRUE(f->write("qr"));
  EXPECT_TRUE(f->close());
  EXPECT_EQ("qr", host.files["f"]);
}

// A full disk shows when a block is passed on: from the write that would
// overflow it, which ends the run as any failed write does, or from close,
// which reports it as a failed close does, without ending the run there.
TEST(OutputFile, GatheredWritesFailWhenABlockIsPassedOn) {
  {
    FakeHost host;
    host.write_limit["o"] = 3;
    std::unique_ptr<OutputFile> f = OutputFile::open(host, "o", OutputFile::OUTPUT_IN_PLACE, "", 4);
    EXPECT_TRUE(f->write("abc"));
    EXPECT_TRUE(f->write("de"));    // "abc" goes on
    EXPECT_FALSE(f->write("fgh"));  // "de" would pass the limit
    EXPECT_EQ("abc", host.files["o"]);
    EXPECT_FALSE(f->write("i"));  // a failed write stays failed
    EXPECT_FALSE(f->close());
    EXPECT_EQ("abc", host.files["o"]);  // written in place: what reached the disk stays
  }
  for (bool more : {true, false}) {
    SCOPED_TRACE(more ? "write" : "close");
    FakeHost host;
    host.write_limit["t.lst"] = 3;
    std::unique_ptr<OutputFile> f = OutputFile::open(host, "t.lst", OutputFile::OUTPUT_RENAMED, "no room\n", 16);
    EXPECT_TRUE(f->write("line 1\n"));  // held: the disk is not asked yet
    if (more) {
      try {
        f->write("and line 2\n");
        ADD_FAILURE() << "a failed write with a failure text must end the run";
      } catch (const FatalError& e) {
        EXPECT_EQ("no room\n", e.text);
      }
    }
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(host.files.empty());
    EXPECT_TRUE(host.signal_removals.empty());
  }
}

// Every output, its writes and its close, under a full disk: the run fails
// with the output's message and leaves no object file, no image and no
// temporary file. Each case runs with every output on.
TEST(OutputFile, FullDiskFailsTheRunForEveryOutput) {
  const std::string source =
      "M .macro\n .word 1\n .endm\n M\n .test point\n .wmsg \"note\"\n .word 2\n";
  const std::vector<std::string> args = {"-l", "--f", "--t", "-z"};
  struct Case {
    const char* file;  // the output that fails
    size_t limit;      // bytes it takes; SIZE_MAX when only its close fails
    const char* message;
    std::set<std::string> left;  // the files afterwards
  } cases[] = {
      {"t.obj", 40, "\n>> Cannot write object file : t.obj\n", {"t.asm", "t.err", "t.lst", "t.tst"}},
      {"t.obj", SIZE_MAX, "\n>> Cannot write object file : t.obj\n", {"t.asm", "t.err", "t.lst", "t.tst"}},
      {"t.lst", 40, "\n>> cannot write listing file : t.lst\n", {"t.asm", "t.err"}},
      {"t.lst", SIZE_MAX, "\n>> cannot write listing file : t.lst\n", {"t.asm", "t.err"}},
      {"t.err", 5, "\n>> cannot write error file : t.err\n", {"t.asm", "t.err", "t.lst"}},
      {"t.err", SIZE_MAX, "\n>> cannot write error file : t.err\n", {"t.asm", "t.err", "t.lst", "t.tst"}},
      {"t.txt", 3, ">> cannot write rom code file : t.txt\n", {"t.asm", "t.err", "t.lst", "t.tst", "t.obj"}},
      {"t.txt", SIZE_MAX, ">> cannot write rom code file : t.txt\n", {"t.asm", "t.err", "t.lst", "t.tst", "t.obj"}},
      {"t.tst", 3, "\n>> cannot write tester file : t.tst\n", {"t.asm", "t.err", "t.lst"}},
      {"t.tst", SIZE_MAX, "\n>> cannot write tester file : t.tst\n", {"t.asm", "t.err", "t.lst"}},
      {"mcXXXXXX", 3, "Fatal I/O Error - cannot write to temporary macro file.\n", {"t.asm", "t.err", "t.lst"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.limit == SIZE_MAX ? " close" : " write"));
    AsmFixture f;
    if (c.limit == SIZE_MAX) {
      f.host.close_fails.insert(c.file);
    } else {
      f.host.write_limit[c.file] = c.limit;
    }
    EXPECT_EQ(1, f.assemble(source, args));
    EXPECT_NE(std::string::npos, f.console().find(c.message)) << f.console();
    EXPECT_EQ(std::string::npos, f.console().find("Assembler run completed"));
    EXPECT_EQ(c.left, f.host.file_names());
    EXPECT_TRUE(f.host.signal_removals.empty());
  }
  AsmFixture whole;
  EXPECT_EQ(0, whole.assemble(source, args)) << whole.console();
  EXPECT_EQ((std::set<std::string>{"t.asm", "t.err", "t.lst", "t.tst", "t.obj", "t.txt"}),
            whole.host.file_names());
  EXPECT_NE(std::string::npos, whole.file("t.tst").find("point"));
  EXPECT_NE(std::string::npos, whole.file("t.err").find("1 Warning"));
  EXPECT_TRUE(whole.host.signal_removals.empty());
}

// A full disk met only when the run, ended by a fatal error in pass 2,
// puts its listing in place: the fatal error is what is reported, and the
// listing is gone like any output that could not be written.
TEST(OutputFile, FullDiskAtTheEndOfAFailedRun) {
  AsmFixture f;
  // Pass 1 reads three lines; the copy file has grown when pass 2 reads
  // it, which then stops at its fourth line.
  f.limits.max_lines = 3;
  f.host.files["c.inc"] = " .word 1\n";
  f.host.changes_after_read["c.inc"] = " .word 1\n .word 2\n .word 3\n .word 4\n";
  f.host.write_limit["t.lst"] = 10;
  EXPECT_EQ(1, f.assemble(" .copy c.inc\n .word 5\n", {"-l"}));
  EXPECT_NE(std::string::npos, f.console().find(" PASS 2\n")) << f.console();
  EXPECT_NE(std::string::npos, f.console().find(">> run stopped : more than 3 source lines read")) << f.console();
  EXPECT_EQ(std::string::npos, f.console().find("cannot write listing file")) << f.console();
  EXPECT_EQ((std::set<std::string>{"t.asm", "c.inc"}), f.host.file_names());
  EXPECT_TRUE(f.host.signal_removals.empty());
}

// An object file or image of an earlier run is gone after a failed run, so a
// build cannot take it for this run's; under -a the object's name is not ours.
TEST(OutputFile, FailedRunRemovesStaleObjectAndImage) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> args;
    std::set<std::string> left;
  } cases[] = {
      {"errors in the source", " nonsense\n", {"-z", "-l", "--f"}, {"t.asm", "t.lst", "t.err"}},
      {"a fatal error", " .copy absent\n", {"-z"}, {"t.asm"}},
      {"-a keeps the object's name", " nonsense\n", {"-a", "-z"}, {"t.asm", "t.lst", "t.obj"}}  // -a lists,
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    f.host.files["t.obj"] = "old object";
    f.host.files["t.txt"] = "old image";
    EXPECT_EQ(1, f.assemble(c.source, c.args));
    EXPECT_EQ(c.left, f.host.file_names());
    EXPECT_TRUE(f.host.signal_removals.empty());
  }
}

}  // namespace
