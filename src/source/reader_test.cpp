#include "source/reader.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "base/fatal.h"
#include "source/input_stream.h"

namespace {

TEST(Reader, IncludeSearchOrder) {
  // A plain name is looked for in the including file's directory, then in
  // the -i directories in order, then in A_DIR; the file found in an -i
  // directory makes that directory the first place for its own copies.
  AsmFixture f;
  f.host.files["inc1/a.inc"] = "FROM_INC1_A\n .copy b.inc\n";
  f.host.files["inc1/b.inc"] = "FROM_INC1_B\n";
  f.host.files["inc2/b.inc"] = "FROM_INC2_B\n";
  f.host.files["inc2/c.inc"] = "FROM_INC2_C\n";
  f.host.files["adir/d.inc"] = "FROM_ADIR_D\n";
  f.host.files["c.inc"] = "FROM_CWD_C\n";
  f.host.env["A_DIR"] = "adir";
  f.assemble(" .copy a.inc\n .copy c.inc\n .copy d.inc\n .copy b.inc\n", {"-iinc1", "-iinc2"});
  // The last copy finds inc1/b.inc again, before inc2/b.inc.
  EXPECT_EQ(std::vector<std::string>{"DUPLICATE DEFINITION"}, f.messages());
  for (const char* name : {"FROM_INC1_A", "FROM_INC1_B", "FROM_CWD_C", "FROM_ADIR_D"}) {
    EXPECT_NE(nullptr, f.symbol(name)) << name;
  }
  EXPECT_EQ(nullptr, f.symbol("FROM_INC2_C"));
  EXPECT_EQ(nullptr, f.symbol("FROM_INC2_B"));
}

TEST(Reader, SourceDirectoryComesFirst) {
  AsmFixture f;
  f.host.files["src/main.asm"] = " .copy defs\n";
  f.host.files["src/defs"] = "IN_SRC\n";
  f.host.files["defs"] = "IN_CWD\n";
  f.run({"src/main"});
  EXPECT_NE(nullptr, f.symbol("IN_SRC"));
  EXPECT_EQ(nullptr, f.symbol("IN_CWD"));
  EXPECT_EQ("src/", f.as->options.include_dirs[0]);
}

TEST(Reader, NamesWithDirectoriesAndQuotes) {
  AsmFixture f;
  f.host.files["sub/x y.inc"] = "QUOTED\n";
  f.host.files["sub/plain.inc"] = "PLAIN\n";
  f.assemble(" .copy \"sub/x y.inc\"\n .include sub/plain.inc;comment\n");
  EXPECT_TRUE(f.messages().empty());
  EXPECT_NE(nullptr, f.symbol("QUOTED"));
  EXPECT_NE(nullptr, f.symbol("PLAIN"));
}

TEST(Reader, CopyFileLettersRunOutAtZ) {
  std::string source;
  for (int i = 0; i < 28; ++i) {
    std::string name = std::string("f") + std::to_string(i);
    source += " .copy " + name + "\n";
  }
  AsmFixture f;
  for (int i = 0; i < 28; ++i) f.host.files[std::string("f") + std::to_string(i)] = std::string(" bad") + std::to_string(i) + "\n";
  f.assemble(source, {"-l"});
  std::string lst = f.file("t.lst");
  EXPECT_NE(std::string::npos, lst.find(" A      1                          bad0\n"));
  EXPECT_NE(std::string::npos, lst.find(" Z      1                          bad25\n"));
  EXPECT_NE(std::string::npos, lst.find(" +      1                          bad26\n"));
  EXPECT_NE(std::string::npos, lst.find(" +      1                          bad27\n"));
  EXPECT_NE(std::string::npos, lst.find("LAST ERROR AT +1\n"));
}

TEST(Reader, LineNumbersPastSixteenBits) {
  std::string source;
  source.reserve(70005 * 2);
  for (int i = 1; i < 70000; ++i) source += "\n";
  source += " bad\n";
  AsmFixture f;
  f.assemble(source);
  EXPECT_NE(std::string::npos, f.console().find("\"t.asm\", line 70000:  INVALID OPCODE\n"));
}

TEST(Reader, UnreadableCopyFileAndGarbage) {
  AsmFixture f;
  f.host.files["locked"] = "X\n";
  f.host.unreadable.insert("locked");
  std::string garbage;
  for (int i = 0; i < 2000; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  f.host.files["garbage"] = garbage;
  f.assemble(" .copy locked\n .copy garbage\n");
  ASSERT_FALSE(f.messages().empty());
  EXPECT_EQ("COPY FILE OPEN ERROR", f.messages()[0]);
  EXPECT_EQ(1, f.status);
}

TEST(Reader, NulBytesStayInTheLine) {
  AsmFixture f;
  f.assemble(std::string("A\0B\n", 4) + "C\n");
  EXPECT_NE(nullptr, f.symbol("A"));
  EXPECT_NE(nullptr, f.symbol("C"));
}

// A main source that reads short (a read error, or the file shrank while
// the run read it) ends the run: a source cut short never assembles as
// though it were complete.
TEST(Reader, SourceCutShortByAFailedReadIsFatal) {
  FakeHost host;
  host.files["t.asm"] = " .word 1\n";
  Assembler as(host);
  as.options.source_name = "t.asm";
  as.source.input.open_main(std::make_unique<InputStream>(host.open_file("t.asm"), 100), "");
  read_source_line(as);
  EXPECT_EQ(" .word 1\n", as.source.line);
  try {
    read_source_line(as);
    ADD_FAILURE() << "a short read passed for the end of the source";
  } catch (const FatalError& e) {
    EXPECT_EQ("\n>> cannot read source file : t.asm\n", e.text);
  }
}

}  // namespace
