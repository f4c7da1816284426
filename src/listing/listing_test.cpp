#include "listing/listing.h"

#include <gtest/gtest.h>

#include "asm_fixture.h"
#include "driver/statement_record.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string labels(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string("L") + std::to_string(i) + "\n";
  return s;
}

TEST(Listing, PagesOfSixtyLines) {
  AsmFixture f;
  f.assemble(labels(120), {"-l"});
  std::string lst = f.file("t.lst");
  EXPECT_EQ(0u, lst.find("TAVRIX Macro Assembler  Version 1.08 [09/96]"));  // no form feed first
  EXPECT_EQ(3u, count(lst, "TAVRIX Macro Assembler"));
  EXPECT_EQ(2u, count(lst, "\f"));
  // Page 1 holds the 5 header lines and 55 listing lines.
  size_t page2 = lst.find('\f');
  ASSERT_NE(std::string::npos, page2);
  EXPECT_EQ(60u, count(lst.substr(0, page2), "\n"));
  EXPECT_EQ(page2 + 1, lst.find("TAVRIX", page2));
  EXPECT_NE(std::string::npos, lst.find("t.asm                                                                PAGE    2\n\n", page2));
  EXPECT_NE(std::string::npos, lst.find("       56 0000                    L55\n", page2));
}

TEST(Listing, HeaderOptions) {
  AsmFixture one;
  one.assemble(labels(120), {"-l", "-b"});
  EXPECT_EQ(1u, count(one.file("t.lst"), "TAVRIX Macro Assembler"));
  EXPECT_EQ(0u, count(one.file("t.lst"), "\f"));
  AsmFixture none;
  none.assemble(labels(120), {"-l", "--s"});
  EXPECT_EQ(0u, count(none.file("t.lst"), "TAVRIX Macro Assembler"));
  EXPECT_EQ(0u, none.file("t.lst").find("        1 0000                    L0\n"));
}

TEST(Listing, TabsAndWidth) {
  AsmFixture f;
  f.assemble("A\t.word 1\n* " + std::string(150, 'x') + "\n", {"-l", "--s"});
  std::string lst = f.file("t.lst");
  // The tab at column 1 of the source text runs to column 8.
  EXPECT_NE(std::string::npos, lst.find("   0001             A       .word 1\n"));
  // Source text is cut to the 98 columns left beside the 34 of the line's head.
  EXPECT_NE(std::string::npos, lst.find("* " + std::string(96, 'x') + "\n"));
}

TEST(Listing, CodeColumns) {
  AsmFixture f;
  f.assemble(" mov 2(r4),4(r5)\n .data\n .word 1\n", {"-l", "--s"});
  std::string lst = f.file("t.lst");
  // Three words fill three slots; the fourth is blank.
  EXPECT_NE(std::string::npos, lst.find("        1 0000   449500020004      mov 2(r4),4(r5)\n"));
  EXPECT_NE(std::string::npos, lst.find("        3 0000   0001              .word 1\n"));
}

// Every listing decision is line_listed: the switch the policy names (or
// .option A), and the listing of the line's file (or .option A).
TEST(Listing, PolicyDecidesWhetherALineIsListed) {
  struct Case {
    ListingPolicy policy;
    bool file_listed, directive_listing, false_cond_listing, option_a;
    bool listed;
  } cases[] = {
      {LISTED_AS_SOURCE, true, false, false, false, true},
      {LISTED_AS_SOURCE, false, true, true, false, false},  // after .nolist
      {LISTED_AS_SOURCE, false, false, false, true, true},  // .option A lists it anyway
      {LISTED_AS_DIRECTIVE, true, true, false, false, true},
      {LISTED_AS_DIRECTIVE, true, false, true, false, false},
      {LISTED_AS_DIRECTIVE, false, true, false, false, false},
      {LISTED_AS_DIRECTIVE, false, false, false, true, true},
      {LISTED_AS_FALSE_COND, true, false, true, false, true},
      {LISTED_AS_FALSE_COND, true, true, false, false, false},
      {LISTED_AS_FALSE_COND, false, false, false, true, true},
      {LISTED_UNDER_DRLIST, true, true, false, false, true},
      {LISTED_UNDER_DRLIST, true, false, true, true, false},  // .option A does not stand in for .drlist
      {LISTED_UNDER_DRLIST, false, true, false, true, true},  // but for the file's listing
      {LISTED_UNDER_OPTION_A, true, true, true, false, false},
      {LISTED_UNDER_OPTION_A, false, false, false, true, true},
      {LISTED_NEVER, true, true, true, true, false},
  };
  AsmFixture f;
  f.assemble("", {"-l"});
  Assembler& as = *f.as;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "policy " << +c.policy << " file " << c.file_listed << " drlist "
                                    << c.directive_listing << " fclist " << c.false_cond_listing << " A "
                                    << c.option_a);
    as.source.input.top().list_source = c.file_listed;
    as.listing.directive_listing = c.directive_listing;
    as.listing.false_cond_listing = c.false_cond_listing;
    as.listing.list_all = c.option_a;
    EXPECT_EQ(c.listed, line_listed(as, c.policy));
  }
}

// A line a handler reads past is listed by its policy, or by its message
// where the message's policy allows; either way its message follows, and
// the line is not listed twice.
TEST(Listing, PassedLines) {
  struct Case {
    ListingPolicy policy, message_policy;
    bool false_cond_listing, message;
    bool listed;
  } cases[] = {
      {LISTED_AS_SOURCE, LISTED_NEVER, true, false, true},
      {LISTED_NEVER, LISTED_NEVER, true, true, false},
      {LISTED_NEVER, LISTED_AS_SOURCE, true, true, true},  // shown for its message
      {LISTED_NEVER, LISTED_AS_SOURCE, true, false, false},
      {LISTED_AS_FALSE_COND, LISTED_AS_FALSE_COND, false, true, false},  // .fcnolist rules the message out
      {LISTED_AS_FALSE_COND, LISTED_AS_FALSE_COND, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "policy " << +c.policy << " message policy " << +c.message_policy
                                    << " message " << c.message);
    AsmFixture f;
    f.assemble("", {"-l", "--s"});
    Assembler& as = *f.as;
    as.files.listing_stream = f.host.create_file("x.lst");
    set_source_line(as.source, " PASSED\n");
    as.listing.false_cond_listing = c.false_cond_listing;
    as.listing.listing_due = true;
    if (c.message) report_message(as, MSG_INVALID_OPCODE);
    list_passed_line(as, c.policy, c.message_policy);
    list_passed_line(as, c.policy, c.message_policy);
    as.files.listing_stream->close();
    std::string lst = f.file("x.lst");
    EXPECT_EQ(c.listed ? 1u : 0u, count(lst, " PASSED\n")) << lst;
    EXPECT_EQ(c.message ? 1u : 0u, count(lst, "INVALID OPCODE")) << lst;
    EXPECT_FALSE(as.diag.pending);
  }
}

// Whole listings that show the rows' policies at work: the directive
// family under .drnolist (.wmsg is no member; the message texts are listed
// all the same), .var, which .option A does not bring back under .drnolist,
// and a loop, whose body is listed as it is read ahead and whose .break is
// listed with the expansion.
TEST(Listing, DirectiveFamiliesFollowTheirRows) {
  struct Case {
    const char* source;
    const char* listed;
  } cases[] = {
      {" .drnolist\n .asg 1,X\n .eval 2,Y\n .mmsg \"m\"\n .wmsg \"w\"\n .drlist\n .asg 1,X\n",
       " ********* USER MESSAGE  -  m\n"
       "        5                          .wmsg \"w\"\n"
       " ********* USER WARNING  -  w\n"
       "        6                          .drlist\n"
       "        7                          .asg 1,X\n"},
      {" .option a\n .drnolist\nM .macro\n .var v\n .endm\n M\n .drlist\n M\n",
       "        1                          .option a\n"
       "        2                          .drnolist\n"
       "        3                         M .macro\n"
       "        4                          .var v\n"
       "        5                          .endm\n"
       "        6 0000                     M\n"
       "        7                          .drlist\n"
       "        8 0000                     M\n"
       "1                                  .var v\n"},
      {" .loop 2\n .byte 1\n .break\n .byte 2\n .endloop\n",
       "        1                          .loop 2\n"
       "        2                          .byte 1\n"
       "        3                          .break\n"
       "        4                          .byte 2\n"
       "        5                          .endloop\n"
       "1         0000   0001              .byte 1\n"
       "1                                  .break\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    AsmFixture f;
    f.assemble(c.source, {"-l", "--s"});
    std::string lst = f.file("t.lst");
    EXPECT_EQ(c.listed, lst.substr(0, lst.find("\n No Errors")));
  }
}

}  // namespace
