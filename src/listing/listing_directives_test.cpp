#include "listing/listing_directives.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "driver/statement_record.h"

namespace {

// The listing of `source` without page headers.
std::string listing_of(AsmFixture& f, const std::string& source, std::vector<std::string> args = {}) {
  args.insert(args.end(), {"-l", "--s"});
  f.assemble(source, args);
  return f.file("t.lst");
}

TEST(ListingDirectives, NumbersAndTheirLimits) {
  struct Case {
    const char* line;
    int page_length, text_width, tab_size;
    const char* message;  // "" for none
  } cases[] = {
      {" .length 1", 1, 98, 8, ""},
      {" .length 32767", 32767, 98, 8, ""},
      {" .length 0", 60, 98, 8, ""},  // 0 asks for the default
      {" .length 32768", 60, 98, 8, "VALUE IS OUT OF RANGE"},
      {" .length -5", 60, 98, 8, "VALUE IS OUT OF RANGE"},
      {" .length here", 60, 98, 8, "INVALID EXPRESSION"},  // relocatable
      {" .length r12", 12, 98, 8, "WARNING - REGISTER CONVERTED TO IMMEDIATE"},
      {" .width 80", 60, 46, 8, ""},
      {" .width 200", 60, 166, 8, ""},
      {" .width 0", 60, 98, 8, ""},
      {" .width 79", 60, 98, 8, "VALUE IS OUT OF RANGE"},
      {" .width 201", 60, 98, 8, "VALUE IS OUT OF RANGE"},
      {" .tab 0", 60, 98, 0, ""},
      {" .tab 40", 60, 98, 40, ""},
      {" .tab 41", 60, 98, 0, "VALUE IS OUT OF RANGE"},  // an invalid size gives none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    AsmFixture f;
    f.assemble(std::string("here\n") + c.line + "\n", {"-l"});
    EXPECT_EQ(c.page_length, f.as->listing.page_length);
    EXPECT_EQ(c.text_width, f.as->listing.text_width);
    EXPECT_EQ(c.tab_size, f.as->listing.tab_size);
    std::vector<std::string> expected;
    if (*c.message) expected.push_back(c.message);
    EXPECT_EQ(expected, f.messages());
  }
}

TEST(ListingDirectives, WhichLinesAreListed) {
  struct Case {
    const char* source;
    const char* listed;  // the lines of the listing, in order
  } cases[] = {
      // .NOLIST and .LIST nest; neither is listed itself.
      {" .nolist\nA\n .nolist\nB\n .list\nC\n .list\nD\n", "        8 0000                    D\n"},
      // .OPTION A lists everything, the list directives too.
      {" .option a\n .nolist\nA\n", "        1                          .option a\n"
                                    "        2                          .nolist\n"
                                    "        3 0000                    A\n"},
      // A trailing operand lists the line with its warning, when its file
      // is listed after the directive.
      {" .nolist\n .list x\nA\n", "        2                          .list x\n"
                                  " *********  WARNING - TRAILING OPERAND(S)\n"
                                  "        3 0000                    A\n"},
      {" .nolist x\nA\n", " *********  WARNING - TRAILING OPERAND(S)\n"},
      // .TITLE is listed only to show its message.
      {" .title \"t\"\n .title t\n", "        2                          .title t\n"
                                     " *********  STRING REQUIRED\n"},
      // The directive-listing switch applies to itself and to .LENGTH.
      {" .drnolist\n .length 50\n .mlist\n .drlist\n", "        4                          .drlist\n"},
      {" .mnolist\n .length 50\n", "        1                          .mnolist\n"
                                   "        2                          .length 50\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    std::string lst = listing_of(f, c.source);
    EXPECT_EQ(c.listed, lst.substr(0, lst.find("\n No Errors") == std::string::npos ? lst.find("\n 1 Error")
                                                                                      : lst.find("\n No Errors")));
  }
}

TEST(ListingDirectives, SwitchesSetTheirFlags) {
  AsmFixture f;
  f.assemble(" .mnolist\n .fcnolist\n .sslist\n .drnolist\n", {"-l"});
  EXPECT_FALSE(f.as->listing.macro_listing);
  EXPECT_FALSE(f.as->listing.false_cond_listing);
  EXPECT_TRUE(f.as->listing.subst_listing);
  EXPECT_FALSE(f.as->listing.directive_listing);
  f.assemble(" .mnolist\n .mlist\n .fcnolist\n .fclist\n .sslist\n .ssnolist\n .drnolist\n .drlist\n", {"-l"});
  EXPECT_TRUE(f.as->listing.macro_listing);
  EXPECT_TRUE(f.as->listing.false_cond_listing);
  EXPECT_FALSE(f.as->listing.subst_listing);
  EXPECT_TRUE(f.as->listing.directive_listing);
}

TEST(ListingDirectives, TitleIsCutAtSixtyFourCharacters) {
  AsmFixture f;
  std::string long_title(70, 'T');
  f.assemble("A\n .title \"" + long_title + "\"\n .page\nB\n", {"-l"});
  EXPECT_EQ(std::vector<std::string>{"WARNING - STRING LENGTH EXCEEDS MAXIMUM LIMIT"}, f.messages());
  EXPECT_EQ(std::string(64, 'T'), f.as->listing.title);
  // Page 1 was started before the .TITLE line and keeps the file name; page 2 has the title.
  std::string lst = f.file("t.lst");
  EXPECT_NE(std::string::npos, lst.find(std::string("t.asm") + std::string(63, ' ') + " PAGE    1\n"));
  EXPECT_NE(std::string::npos, lst.find(std::string(64, 'T') + std::string(4, ' ') + " PAGE    2\n"));
}

TEST(ListingDirectives, ListCounterStaysWithoutAListingFile) {
  AsmFixture f;
  f.assemble(" .nolist\n .nolist\n");
  EXPECT_EQ(1, f.as->listing.list_counter);
  f.assemble(" .nolist\n .nolist\n", {"-l"});
  EXPECT_EQ(-1, f.as->listing.list_counter);
}

TEST(ListingDirectives, NothingHappensInPassOne) {
  // A .LENGTH that pass 1 obeyed would leave the listing state changed
  // before pass 2 starts; pass 2 must see the defaults until the line.
  AsmFixture f;
  std::string lst = listing_of(f, " .length 1\n .width 80\n .tab 0\nA\tNOP\n");
  EXPECT_NE(std::string::npos, lst.find("        4 0000   4303             A\tNOP\n"));
}

// Expansion lines and substituted lines, with the nesting depths and the
// substituted text set as the expansion and substitution code will set them.
TEST(ListingLine, ExpansionMarkersAndSubstitutedText) {
  // The 34 columns before the source text: number columns, address, object.
  auto line = [](const std::string& numbers, const std::string& text) {
    return numbers + std::string(34 - numbers.size(), ' ') + text + "\n";
  };
  const std::string read = line("        1", " X .set 1");
  const std::string read_in_loop = line("2", " X .set 1");
  const std::string substituted = line("# ", " X .set 2");
  struct Case {
    int macro_depth, loop_depth;
    bool subst_listing;
    std::string expected;
    bool list_all = false;  ///< .option A
  } cases[] = {
      {-1, -1, false, read},
      {-1, -1, true, read + substituted},
      {-1, -1, false, read + substituted, true},  // .option A shows both forms too
      {0, -1, false, line("1", " X .set 2")},  // an expansion line shows the substituted text
      {0, 0, true, read_in_loop + substituted},
      {0, -1, false, line("1", " X .set 1") + substituted, true},
      {8, 3, false, line("+", " X .set 2")},  // more than nine levels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    AsmFixture f;
    f.assemble("", {"-l", "--s"});
    Assembler& as = *f.as;
    as.files.listing_stream = f.host.create_file("x.lst");
    as.pass.pass_one = false;
    set_source_line(as.source, " X .set 1\n");
    as.source.input.top().line = 1;
    as.subst.line_substituted = true;
    as.subst.expanded_line = " X .set 2\n";
    as.macro.macro_depth = c.macro_depth;
    as.cond.loop_depth = c.loop_depth;
    as.listing.subst_listing = c.subst_listing;
    as.listing.list_all = c.list_all;
    print_listing_line(as, Statement{}, true);
    as.files.listing_stream->close();
    EXPECT_EQ(c.expected, f.file("x.lst"));
  }
}

TEST(ListingLine, ExpansionLinesFollowTheMacroListingSwitches) {
  struct Case {
    bool macro_listing, hide_macro_lines, list_all, printed;
  } cases[] = {
      {true, false, false, true}, {false, false, false, false}, {true, true, false, false}, {false, true, true, true}};
  for (const Case& c : cases) {
    AsmFixture f;
    f.assemble("", {"-l", "--s"});
    Assembler& as = *f.as;
    as.files.listing_stream = f.host.create_file("x.lst");
    set_source_line(as.source, " NOP\n");
    as.macro.macro_depth = 0;
    as.listing.macro_listing = c.macro_listing;
    as.listing.hide_macro_lines = c.hide_macro_lines;
    as.listing.list_all = c.list_all;
    print_listing_line(as, Statement{}, true);
    as.files.listing_stream->close();
    EXPECT_EQ(c.printed, !f.file("x.lst").empty()) << c.macro_listing << c.hide_macro_lines << c.list_all;
  }
}

}  // namespace
