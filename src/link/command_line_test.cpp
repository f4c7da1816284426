/*
 * Runs argument lists through parse_link_command_line and compares the resulting options, or the
 * exact text of the first fault. The good cases go through a helper that supplies the program name
 * and expects success, so each check can look at a single field. The last test searches the help
 * text for the options' names.
 */
#include "link/command_line.h"

#include <gtest/gtest.h>

namespace {

// The program name goes in front because the parser skips the first argument. EXPECT_TRUE is used
// since gtest's ASSERT macros need a function returning void; after a failure the options read so
// far are still returned and compared.
LinkOptions parsed(std::vector<std::string> args) {
  args.insert(args.begin(), "tavlink");
  LinkOptions o;
  std::string error;
  EXPECT_TRUE(parse_link_command_line(args, o, error)) << error;
  return o;
}

// Each option in its spellings: the value as the next argument, after
// "=", or joined to a short option.
TEST(LinkCommandLine, OptionsAndTheirValues) {
  EXPECT_EQ("a.out", parsed({"m.obj"}).output);
  EXPECT_EQ("x.out", parsed({"-o", "x.out"}).output);
  EXPECT_EQ("x.out", parsed({"-ox.out"}).output);
  EXPECT_EQ("x.out", parsed({"--output=x.out"}).output);
  EXPECT_EQ("t.ld", parsed({"-T", "t.ld"}).script);
  EXPECT_EQ("t.ld", parsed({"-Tt.ld"}).script);
  EXPECT_EQ("t.ld", parsed({"--script=t.ld"}).script);
  EXPECT_EQ("m.map", parsed({"-Map", "m.map"}).map);
  EXPECT_EQ("m.map", parsed({"-Map=m.map"}).map);
  EXPECT_EQ("main", parsed({"-e", "main"}).entry);
  EXPECT_EQ("main", parsed({"--entry=main"}).entry);
  // Two different "=" are at work in "--defsym=b=x=y": the first ends the option's name and leaves
  // "b=x=y", and the next one splits that into b and "x=y". The list also shows that repeated
  // definitions add up in order.
  EXPECT_EQ(std::vector<Defsym>({{"a", "1+2"}, {"b", "x=y"}}), parsed({"--defsym", "a=1+2", "--defsym=b=x=y"}).defsyms);
  EXPECT_EQ(std::vector<std::string>({"lib", "more"}), parsed({"-L", "lib", "-Lmore"}).library_dirs);
  EXPECT_TRUE(parsed({"-r"}).relocatable);
  EXPECT_TRUE(parsed({"--gc-sections"}).gc_sections);
  EXPECT_EQ(ORPHANS_WARN, parsed({"--orphan-handling=warn"}).orphans);
  EXPECT_EQ(ORPHANS_ERROR, parsed({"--orphan-handling", "error"}).orphans);
  EXPECT_EQ(ORPHANS_PLACE, parsed({}).orphans);
  // One command line with all four image outputs, showing that they do not displace one another
  // and that both value forms may be mixed.
  LinkOptions images = parsed({"--ihex", "a.hex", "--srec=a.s19", "--binary", "a.bin", "--rom=a.txt"});
  EXPECT_EQ("a.hex", images.ihex);
  EXPECT_EQ("a.s19", images.srec);
  EXPECT_EQ("a.bin", images.binary);
  EXPECT_EQ("a.txt", images.rom);
  // The default, then zero as a legal byte that must not be taken for "no value", then a
  // hexadecimal one.
  EXPECT_EQ(0xFF, parsed({}).gap_fill);
  EXPECT_EQ(0x00, parsed({"--gap-fill=0"}).gap_fill);
  EXPECT_EQ(0xA5, parsed({"--gap-fill", "0xA5"}).gap_fill);
  EXPECT_TRUE(parsed({"--print-memory-usage"}).print_memory_usage);
  EXPECT_EQ("a.d", parsed({"--deps", "a.d"}).deps);
  EXPECT_TRUE(parsed({"--diagnostics=gnu"}).gnu_diagnostics);
  EXPECT_TRUE(parsed({"--help"}).help);
  EXPECT_TRUE(parsed({"--version"}).version);
}

// Files, libraries and groups keep their order; "-" alone is a file name.
TEST(LinkCommandLine, InputsInOrder) {
  // Group marks are items with an empty name, standing among the files and libraries where they
  // were given.
  std::vector<InputItem> expected = {{INPUT_FILE, "a.obj"}, {INPUT_LIBRARY, "m"}, {INPUT_GROUP_START, ""},
                                     {INPUT_FILE, "x.a"},   {INPUT_LIBRARY, "c"}, {INPUT_GROUP_END, ""},
                                     {INPUT_FILE, "-"}};
  EXPECT_EQ(expected, parsed({"a.obj", "-lm", "--start-group", "x.a", "-l", "c", "--end-group", "-"}).inputs);
  // The short spellings leave the same items as the long ones. The expected vector stands in
  // parentheses because the preprocessor would otherwise split the macro's arguments at the commas
  // inside the braces.
  EXPECT_EQ(parsed({"-(", "x.a", "-)"}).inputs,
            (std::vector<InputItem>{{INPUT_GROUP_START, ""}, {INPUT_FILE, "x.a"}, {INPUT_GROUP_END, ""}}));
}

TEST(LinkCommandLine, Faults) {
  // Messages are compared whole, so a change of wording must be made here too. The last case has
  // two faults, a nested start and a group left open, and expects the first alone. "256" is one
  // past the largest byte, and "ff" fails for want of the 0x.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-o"}, "option '-o' needs a value"},
      {{"-Map="}, "option '-Map' needs a value"},
      {{"--defsym", "novalue"}, "--defsym needs NAME=EXPRESSION, not 'novalue'"},
      {{"--defsym", "=1"}, "--defsym needs NAME=EXPRESSION, not '=1'"},
      {{"--orphan-handling=drop"}, "--orphan-handling takes place, warn or error, not 'drop'"},
      {{"--gap-fill=256"}, "--gap-fill takes a byte (0 to 255 or 0x00 to 0xFF), not '256'"},
      {{"--gap-fill=ff"}, "--gap-fill takes a byte (0 to 255 or 0x00 to 0xFF), not 'ff'"},
      {{"--diagnostics=msvc"}, "--diagnostics takes gnu, not 'msvc'"},
      {{"--start-group", "a.a"}, "--start-group without --end-group"},
      {{"--end-group"}, "--end-group without --start-group"},
      {{"--start-group", "--start-group"}, "groups do not nest: --start-group inside a group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Copied because the case is const and the program name has to go in front.
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "tavlink");
    LinkOptions o;
    std::string error;
    EXPECT_FALSE(parse_link_command_line(args, o, error));
    EXPECT_EQ(c.error, error);
  }
}

// The help names every option there is.
TEST(LinkCommandLine, HelpNamesEveryOption) {
  std::string help = link_usage_text();
  // The blank after some short names matters: without it "-o" would be found inside
  // "--orphan-handling" and "-r" inside "--rom", and the check would pass with the option's own
  // entry gone. The list is kept by hand, so a new option needs an entry here.
  for (const char* option : {"-o ",           "-T ",
                             "-Map ",         "--defsym",
                             "-e NAME",       "-L DIR",
                             "-l NAME",       "--start-group",
                             "--end-group",   "-r ",
                             "--gc-sections", "--orphan-handling",
                             "--ihex",        "--srec",
                             "--binary",      "--rom",
                             "--gap-fill",    "--print-memory-usage",
                             "--deps",        "--diagnostics=gnu",
                             "--help",        "--version"}) {
    EXPECT_NE(std::string::npos, help.find(option)) << option;
  }
}

}  // namespace
