/*
 * Checks how command-line arguments become option fields, file names and include directories, and
 * what the run then writes to the console and leaves on the host. A test prepares a fake host with
 * files, environment or standard input, and only then calls run with the arguments, or assemble
 * with source text that becomes t.asm. Afterwards it reads the options through f.as, the exit
 * status, the console text and the host's files. Console checks by equality also prove that
 * nothing else was printed, while those using find allow for the banner and progress lines around
 * the message.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"

namespace {

// Compared byte for byte, so a change to the banner text must be made here too.
const char* const BANNER =
    "TAVRIX Macro Assembler  Version 1.08 [09/96]\nCopyright (c) 1996 TAVRIX Microsystems. All rights reserved.\n";

TEST(CommandLine, DerivedNames) {
  // Each row gives the arguments and the six names expected from them. The rows cover one, two,
  // three and six names, directories with either slash, and a dot in a directory name, which must
  // not pass for an extension.
  struct Case {
    std::vector<std::string> args;
    const char* source;
    const char* object;
    const char* listing;
    const char* rom;
    const char* tester;
    const char* error;
  } cases[] = {
      {{"x"}, "x.asm", "x.obj", "x.lst", "x.txt", "x.tst", "x.err"},
      {{"x.s", "y"}, "x.s", "y.obj", "x.lst", "x.txt", "x.tst", "y.err"},
      {{"x.s", "y.o", "l"}, "x.s", "y.o", "l.lst", "x.txt", "x.tst", "y.err"},
      {{"x", "o", "l", "r", "t", "out.log"}, "x.asm", "o.obj", "l.lst", "r.txt", "t.tst", "out.err"},
      {{"dir.v\\x"}, "dir.v\\x.asm", "dir.v\\x.obj", "dir.v\\x.lst", "dir.v\\x.txt", "dir.v\\x.tst",
       "dir.v\\x.err"},
      {{"src/prog.asm", "-q"}, "src/prog.asm", "src/prog.obj", "src/prog.lst", "src/prog.txt", "src/prog.tst",
       "src/prog.err"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    AsmFixture f;
    // The host has no source file here, so the run fails; the names are derived before that and
    // its status is not checked.
    f.run(c.args);
    const Options& o = f.as->options;
    EXPECT_EQ(c.source, o.source_name);
    EXPECT_EQ(c.object, o.object_name);
    EXPECT_EQ(c.listing, o.listing_name);
    EXPECT_EQ(c.rom, o.rom_name);
    EXPECT_EQ(c.tester, o.tester_name);
    EXPECT_EQ(c.error, o.error_name);
  }
}

TEST(CommandLine, PositionalNamesSwitchOutputsOn) {
  AsmFixture f;
  // The source must exist for the run to get as far as creating the listing and tester files.
  f.host.files["x.asm"] = " .end\n";
  f.run({"x", "o", "l", "r", "t"});
  const Options& o = f.as->options;
  EXPECT_TRUE(o.listing_enabled);
  EXPECT_TRUE(o.rom_image);
  EXPECT_TRUE(o.tester_enabled);
  EXPECT_FALSE(o.error_file_enabled);  // a sixth name alone does not switch it on
  EXPECT_TRUE(f.host.has("l.lst"));
  EXPECT_TRUE(f.host.has("t.tst"));
}

TEST(CommandLine, OptionLetters) {
  AsmFixture f;
  f.host.files["x.asm"] = "";
  // Mixes cases in the first group, where "v" and "9" have no effect. "-tmytemp" takes all that
  // follows the t as its value, so the m, y, e and p are not options.
  f.run({"-BcGsZv9", "--fdst", "x", "-tmytemp", "-Q"});
  const Options& o = f.as->options;
  EXPECT_TRUE(o.single_page_header);
  EXPECT_FALSE(o.case_sensitive);
  EXPECT_FALSE(o.cg_push_restricted);
  EXPECT_TRUE(o.coff_local_symbols);
  EXPECT_TRUE(o.rom_image);
  EXPECT_TRUE(o.error_file_enabled);
  EXPECT_TRUE(o.debug_mode);
  EXPECT_TRUE(o.no_page_headers);
  EXPECT_TRUE(o.tester_enabled);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ("mytemp", o.temp_macro_name);
  // None of these arguments carries a, l or x in the first group, and there is no third name, so
  // the listing stays off.
  EXPECT_FALSE(o.listing_enabled);

  AsmFixture upper;
  upper.host.files["x.asm"] = "";
  // D, S and T in capitals must be ignored, leaving just the error file switched on.
  upper.run({"--FDST", "x"});  // only f is case-blind in the second group
  EXPECT_TRUE(upper.as->options.error_file_enabled);
  EXPECT_FALSE(upper.as->options.debug_mode);
  EXPECT_FALSE(upper.as->options.no_page_headers);
  EXPECT_FALSE(upper.as->options.tester_enabled);

  AsmFixture listing;
  listing.host.files["x.asm"] = "";
  // A cross reference is part of the listing, so -x alone must enable both; -a below does
  // likewise.
  listing.run({"-x", "x"});
  EXPECT_TRUE(listing.as->options.cross_reference);
  EXPECT_TRUE(listing.as->options.listing_enabled);

  AsmFixture absolute;
  absolute.host.files["x.asm"] = "";
  absolute.run({"-a", "x"});
  EXPECT_TRUE(absolute.as->options.absolute_mode);
  EXPECT_TRUE(absolute.as->options.listing_enabled);
}

TEST(CommandLine, QuestionMarkEndsAtOnce) {
  // The last row has seven names, which alone would be an error with status 1. The -? still wins,
  // because names are counted against the limit only after every argument is read.
  for (std::vector<std::string> args : {std::vector<std::string>{"-?"}, {"x", "-l?"}, {"1", "2", "3", "4", "5", "6", "7", "-?"}}) {
    AsmFixture f;
    EXPECT_EQ(0, f.run(args));
    // Not even the banner appears, as it is printed after the argument loop.
    EXPECT_EQ("", f.console());
  }
}

TEST(CommandLine, GarbageOnCommandLine) {
  AsmFixture six;
  six.host.files["a.asm"] = "";
  // Six names is the most that is accepted.
  EXPECT_EQ(0, six.run({"a", "b", "c", "d", "e", "f"}));

  AsmFixture seven;
  EXPECT_EQ(1, seven.run({"a", "b", "c", "d", "e", "f", "g"}));
  // The banner comes first because the count is checked after it is printed.
  EXPECT_EQ(std::string(BANNER) + "\n>>>ERROR - Garbage on command line", seven.console());
}

TEST(CommandLine, SourceNameFromStandardInput) {
  AsmFixture f;
  f.host.files["typed.asm"] = "";
  // This is the answer to the prompt; the extension is added to it as to a name from the command
  // line.
  f.host.stdin_line = "typed";
  EXPECT_EQ(0, f.run({}));
  EXPECT_EQ("typed.asm", f.as->options.source_name);
  EXPECT_NE(std::string::npos, f.console().find("\n   Source file [.asm]: "));

  AsmFixture quiet;
  quiet.host.files["typed.asm"] = "";
  quiet.host.stdin_line = "typed";
  // -q hides the prompt, but the line is still read.
  EXPECT_EQ(0, quiet.run({"-q"}));
  EXPECT_EQ("typed.asm", quiet.as->options.source_name);
  EXPECT_EQ("", quiet.console());
}

TEST(CommandLine, PredefinesAndIncludeLimits) {
  std::vector<std::string> args{"x"};
  // One more than the 32 that fit, so N32 is refused.
  for (int i = 0; i < 33; ++i) args.push_back("-dN" + std::to_string(i));
  // Entry 0 takes one of the 80 places, so I0 to I78 fit and I79 is refused.
  for (int i = 0; i < 80; ++i) args.push_back("-iI" + std::to_string(i));
  args.push_back("-d");  // empty: nothing happens
  args.push_back("-i");
  AsmFixture f;
  f.host.files["x.asm"] = "";
  f.run(args);
  const Options& o = f.as->options;
  EXPECT_EQ(32u, o.predefines.size());
  EXPECT_EQ(80u, o.include_dirs.size());  // entry 0 and 79 directories
  // The last accepted directory shows that the refused one was dropped and did not replace an
  // earlier entry.
  EXPECT_EQ("I78", o.include_dirs.back());
  const std::string& c = f.console();
  EXPECT_NE(std::string::npos, c.find("\nToo many -d options (32 max)\n"));
  EXPECT_NE(std::string::npos, c.find("\nToo many -i options (32 max)\n"));
}

TEST(CommandLine, ADirEntries) {
  // The rows cover semicolons, blanks, a mix of both, an empty piece, a semicolon at the end and a
  // tab at the start.
  struct Case {
    const char* text;
    std::vector<std::string> entries;
  } cases[] = {
      {" a;b c;;d", {"a", "b", "d"}},
      {"one", {"one"}},
      {"x y z", {"x", "y", "z"}},
      {"  ", {}},
      {"p;q;", {"p", "q"}},
      {"\tm ;n", {"m", "n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsmFixture f;
    f.host.files["x.asm"] = "";
    f.host.env["A_DIR"] = c.text;
    // The -i directory checks the order: it must come before the entries from the environment.
    f.run({"x", "-iinc"});
    // The source "x" has no directory, so entry 0 is empty.
    std::vector<std::string> expected{"", "inc"};
    expected.insert(expected.end(), c.entries.begin(), c.entries.end());
    EXPECT_EQ(expected, f.as->options.include_dirs);
  }
}

TEST(CommandLine, ResponseFile) {
  AsmFixture f;
  // Spaces, a newline and a tab all separate words. The words are x, -l, --f and the long one,
  // which becomes two further names.
  f.host.files["resp"] = "  x\n-l\t--f\n" + std::string(300, 'n') + "\n";
  f.host.files["x.asm"] = "";
  // The third argument must have no effect, as the words of the file replace the whole command
  // line.
  f.run({"--a", "resp", "ignored-extra"});
  const Options& o = f.as->options;
  // The first word of the file acts as the source name, as if typed directly.
  EXPECT_EQ("x.asm", o.source_name);
  EXPECT_TRUE(o.listing_enabled);
  EXPECT_TRUE(o.error_file_enabled);
  // The 300-character word is split into a 255-character piece and the rest.
  EXPECT_EQ(std::string(255, 'n') + ".obj", o.object_name);
  // 300 - 255 = 45 characters are left, and they become the third name, the listing.
  EXPECT_EQ(std::string(45, 'n') + ".lst", o.listing_name);

  AsmFixture missing;
  EXPECT_EQ(1, missing.run({"--a", "nofile"}));
  // The response file is read before the options, so the failure message stands alone with no
  // banner.
  EXPECT_EQ("\n>> cannot open response file : nofile\n", missing.console());
}

TEST(CommandLine, LongNamesWork) {
  // 300 characters is beyond the 255 at which a response file word is split; a name given directly
  // must stay whole.
  std::string stem(300, 'L');
  AsmFixture f;
  f.host.files[stem + ".asm"] = "LAB\n";
  EXPECT_EQ(0, f.run({stem, "-l"}));
  EXPECT_TRUE(f.host.has(stem + ".lst"));
}

// A source or error file that cannot be opened ends the run with status 1. A listing or tester
// file that cannot be opened costs a message, and the run still ends with 0.
TEST(RunFiles, OpeningFailures) {
  AsmFixture no_source;
  EXPECT_EQ(1, no_source.run({"missing", "--f"}));
  EXPECT_EQ(std::string(BANNER) + "\n>> cannot open source file : missing.asm\n", no_source.console());
  // The error file holds the message about the source, so it has to be opened before the source
  // is.
  EXPECT_EQ("\n>> cannot open source file : missing.asm\n", no_source.file("missing.err"));

  AsmFixture no_error_file;
  no_error_file.host.files["x.asm"] = "";
  // The fake host refuses to create names in this set.
  no_error_file.host.unwritable.insert("x.err");
  EXPECT_EQ(1, no_error_file.run({"x", "--f"}));
  EXPECT_EQ(std::string(BANNER) + "\n>> cannot open output file : x.err\n", no_error_file.console());

  AsmFixture no_listing;
  no_listing.host.files["x.asm"] = "";
  no_listing.host.unwritable.insert("x.lst");
  EXPECT_EQ(0, no_listing.run({"x", "-l"}));
  // " PASS 1" right after the message shows that assembly goes on without the listing.
  EXPECT_NE(std::string::npos, no_listing.console().find("\n>> cannot open listing file : x.lst\n PASS 1\n"));
  // The option is cleared, so it tells whether a listing is really being written.
  EXPECT_FALSE(no_listing.as->options.listing_enabled);

  AsmFixture no_tester;
  no_tester.host.files["x.asm"] = "";
  no_tester.host.unwritable.insert("x.tst");
  EXPECT_EQ(0, no_tester.run({"x", "--t"}));
  EXPECT_NE(std::string::npos, no_tester.console().find("\n>> cannot open tester file : x.tst\n"));

  AsmFixture quiet;
  EXPECT_EQ(1, quiet.run({"missing", "-q"}));
  // -q silences this failure message too; only the exit status reports it.
  EXPECT_EQ("", quiet.console());
}

// The file is made when the first definition is stored: a run without
// macros has none, kept or not; one with a macro removes it unless --d keeps it.
TEST(RunFiles, TemporaryMacroFileLifecycle) {
  // Defines a macro and calls it, so the definition has to be stored and read back.
  const std::string macro = "M .macro\n .word 1\n .endm\n M\n .end\n";
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> args;
    const char* kept;  ///< the file left, "mc" for a unique name; null for none
  } cases[] = {
      {"no macro", " .end\n", {}, nullptr},
      {"no macro, --d", " .end\n", {"--d"}, nullptr},
      {"no macro, -t and --d", " .end\n", {"-tmine.tmp", "--d"}, nullptr},
      {"a macro", macro, {}, nullptr},
      {"a macro, --d", macro, {"--d"}, "mc"},
      {"a macro, -t and --d", macro, {"-tmine.tmp", "--d"}, "mine.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    EXPECT_EQ(0, f.assemble(c.source, c.args));
    // The source and the object file remain in every row.
    std::set<std::string> expected = {"t.asm", "t.obj"};
    if (c.kept) {
      // The expected name is read from the options after the run, since a unique name cannot be
      // known beforehand.
      const std::string& name = f.as->options.temp_macro_name;
      // rfind at position 0 is a prefix test: the whole of "mine.tmp", or just "mc" where the rest
      // of the name varies.
      EXPECT_EQ(0u, name.rfind(c.kept, 0)) << name;
      expected.insert(name);
    }
    // Comparing the whole set also catches a temporary file left behind.
    EXPECT_EQ(expected, f.host.file_names());
    EXPECT_TRUE(f.host.signal_removals.empty());
  }

  AsmFixture unwritable;
  unwritable.host.unwritable.insert("mine.tmp");
  // The same unwritable name does no harm here and is fatal on the next line, where the source has
  // a macro.
  EXPECT_EQ(0, unwritable.assemble(" .end\n", {"-tmine.tmp", "-q"}));  // no macro: no file wanted
  EXPECT_EQ(1, unwritable.assemble(macro, {"-tmine.tmp", "-q"}));
  // This message appears in spite of -q, unlike the one for a missing source.
  EXPECT_EQ("Fatal I/O Error - unable to open temp macro library : mine.tmp.\n", unwritable.console());

  AsmFixture no_room;
  no_room.host.unwritable.insert("mcXXXXXX");  // no unique file can be made here
  EXPECT_EQ(1, no_room.assemble(macro, {"-q"}));
  EXPECT_EQ("Fatal I/O Error - unable to open temp macro library : mcXXXXXX.\n", no_room.console());
}

// A long option is the whole argument; any other argument that begins with
// "--" is still a group of option letters, with the meaning it always had.
TEST(CommandLine, LongOptionsAreWholeWords) {
  // The flags expected for near misses follow from their letters. "--depsx" has d and s, so
  // debug_mode and no_page_headers are set; "--fatal-warning" has f and t, so the error file and
  // the tester are enabled.
  struct Case {
    std::vector<std::string> args;
    std::string deps_name;
    bool gnu_diagnostics, fatal_warnings, debug_mode, no_page_headers, tester_enabled, error_file_enabled;
  } cases[] = {
      {{"--deps", "x.d"}, "x.d", false, false, false, false, false, false},
      {{"--deps", "-q"}, "-q", false, false, false, false, false, false},  // the next argument, whatever it is
      {{"--diagnostics=gnu"}, "", true, false, false, false, false, false},
      {{"--fatal-warnings"}, "", false, true, false, false, false, false},
      {{"--depsx"}, "", false, false, true, true, false, false},
      {{"--diagnostics=GNU"}, "", false, false, true, true, true, false},
      {{"--fatal-warning"}, "", false, false, false, false, true, true},
      {{"--versions"}, "", false, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    AsmFixture f;
    f.host.files["x.asm"] = "";
    std::vector<std::string> args = c.args;
    // The source name comes last, so after "--deps" the option must take exactly one argument and
    // leave "x" to be the source.
    args.push_back("x");
    EXPECT_EQ(0, f.run(args));
    const Options& o = f.as->options;
    // Fails if a long option swallowed the source name or its own value was counted as a name.
    EXPECT_EQ("x.asm", o.source_name);
    EXPECT_EQ(c.deps_name, o.deps_name);
    EXPECT_EQ(c.gnu_diagnostics, o.gnu_diagnostics);
    EXPECT_EQ(c.fatal_warnings, o.fatal_warnings);
    EXPECT_EQ(c.debug_mode, o.debug_mode);
    EXPECT_EQ(c.no_page_headers, o.no_page_headers);
    EXPECT_EQ(c.tester_enabled, o.tester_enabled);
    EXPECT_EQ(c.error_file_enabled, o.error_file_enabled);
  }

  AsmFixture no_name;
  EXPECT_EQ(1, no_name.run({"x", "--deps"}));
  // There is no banner, as the missing value ends the run inside the argument loop.
  EXPECT_EQ("\n>>>ERROR - File name missing after --deps", no_name.console());
}

// --limit-lines=N bounds the lines each pass reads (both passes read all
// five lines here, ten in all), 0 lifts the bound; a value that is no
// count ends the run before any file is touched.
TEST(CommandLine, LimitLinesBoundsEachPass) {
  // Five lines make 5 the smallest limit that passes and 4 the largest that stops the run.
  const std::string source = " .word 1\n .word 2\n .word 3\n .word 4\n .word 5\n";
  // A refused value must leave the default of 100000000 in place. 18446744073709551615 is the
  // largest 64-bit count and is accepted; one more overflows and is refused.
  struct Case {
    std::vector<std::string> args;
    int status;
    uint64_t max_lines;
    const char* console;  ///< expected in the console output
  } cases[] = {
      {{}, 0, 100000000, "Assembler run completed"},
      {{"--limit-lines=5"}, 0, 5, "Assembler run completed"},
      {{"--limit-lines=4"}, 1, 4, "\n>> run stopped : more than 4 source lines read\n"},
      {{"--limit-lines=1"}, 1, 1, "\n>> run stopped : more than 1 source lines read\n"},
      {{"--limit-lines=0"}, 0, 0, "Assembler run completed"},
      {{"--limit-lines=1", "--limit-lines=9"}, 0, 9, "Assembler run completed"},  // the last one counts
      {{"--limit-lines=18446744073709551615"}, 0, UINT64_MAX, "Assembler run completed"},
      {{"--limit-lines=18446744073709551616"}, 1, 100000000,
       "\n>>>ERROR - Not a line count: --limit-lines=18446744073709551616"},
      {{"--limit-lines="}, 1, 100000000, "\n>>>ERROR - Not a line count: --limit-lines="},
      {{"--limit-lines=-1"}, 1, 100000000, "\n>>>ERROR - Not a line count: --limit-lines=-1"},
      {{"--limit-lines=1e6"}, 1, 100000000, "\n>>>ERROR - Not a line count: --limit-lines=1e6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "default" : c.args.back());
    AsmFixture f;
    EXPECT_EQ(c.status, f.assemble(source, c.args));
    EXPECT_EQ(c.max_lines, f.as->limits.max_lines);
    // On a mismatch the whole console text is printed to help find the cause.
    EXPECT_NE(std::string::npos, f.console().find(c.console)) << f.console();
    // An object file may exist only after a successful run, whether the failure came from the
    // limit or from the option itself.
    EXPECT_EQ(c.status == 0, f.host.has("t.obj"));
  }
}

// "-" before any other name is the source, read from standard input; the
// names derived from it start from "stdin". After a name it is still an
// empty group of letters.
TEST(CommandLine, SourceDashIsStandardInput) {
  // In the second row the option before "-" does not count as a name, so "-" is still the source
  // and "o" names the object and error files. In the third row "x" comes first and the dash
  // changes nothing.
  struct Case {
    std::vector<std::string> args;
    bool from_stdin;
    const char* source;
    const char* object;
    const char* listing;
    const char* error;
  } cases[] = {
      {{"-"}, true, "-", "stdin.obj", "stdin.lst", "stdin.err"},
      {{"-l", "-", "o"}, true, "-", "o.obj", "stdin.lst", "o.err"},
      {{"x", "-"}, false, "x.asm", "x.obj", "x.lst", "x.err"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    AsmFixture f;
    f.host.files["x.asm"] = "";
    // Standard input is present but empty, which is a valid source with no lines.
    f.host.stdin_text = "";
    EXPECT_EQ(0, f.run(c.args));
    const Options& o = f.as->options;
    EXPECT_EQ(c.from_stdin, o.source_from_stdin);
    // The name stays "-" with no extension added; the other names start from "stdin" instead.
    EXPECT_EQ(c.source, o.source_name);
    EXPECT_EQ(c.object, o.object_name);
    EXPECT_EQ(c.listing, o.listing_name);
    EXPECT_EQ(c.error, o.error_name);
    // Neither "-" nor "x.asm" has a directory part, so the source directory entry is empty in each
    // row.
    EXPECT_EQ("", o.include_dirs[0]);
  }
}

}  // namespace
