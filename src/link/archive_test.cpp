/*
 * Builds small archives in memory and checks that read_archive either yields the expected names
 * and bytes or fails with an exact message. The raw bytes come from header and member, and the
 * cases cut or patch them to make the faulty ones. Both tests run a table of cases, each traced by
 * its description.
 */
#include "link/archive.h"

#include <gtest/gtest.h>

#include "base/format.h"

namespace {

// The widths 16, 12, 6, 6, 8 and 10 make 58 bytes, and the two-byte end mark brings the header to
// 60. A width pads but does not cut, so a name over 16 bytes would shift the fields after it.
std::string header(const std::string& name, size_t size) {
  return strprintf("%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0", "644", size);
}

// The size field counts the body alone: "abc" is recorded as 3 and followed by one padding
// newline, which keeps the next header at an even offset.
std::string member(const std::string& name, const std::string& body) {
  return header(name, body.size()) + body + (body.size() % 2 ? "\n" : "");
}

std::string names_of(const std::vector<ArchiveMember>& members) {
  std::string out;
  for (const ArchiveMember& m : members) out += m.name + "=" + std::string(m.bytes) + ";";
  return out;
}

// The name forms of the usual archivers, and the symbol index members they
// add, which are no members of ours.
TEST(Archive, MemberNamesOfEveryForm) {
  // Offsets in the names are counted by hand. The first table entry takes 22 letters plus "/\n",
  // so the second starts at 24; "#1/20" covers 19 letters and a NUL, leaving "xy" as the member's
  // bytes.
  struct Case {
    const char* what;
    std::string archive;
    const char* members;
  } cases[] = {
      {"names ending in /, odd sizes padded", "!<arch>\n" + member("a.obj/", "abc") + member("b.obj/", "de"),
       "a.obj=abc;b.obj=de;"},
      {"names padded with blanks", "!<arch>\n" + member("plain.obj", "x"), "plain.obj=x;"},
      {"the index skipped", "!<arch>\n" + member("/", "\0\0\0\0") + member("__.SYMDEF", "") + member("m.obj/", "m"),
       "m.obj=m;"},
      {"a name table",
       "!<arch>\n" + member("//", "a_long_member_name.obj/\nanother_long_name.obj/\n") + member("/0", "1") +
           member("/24", "2"),
       "a_long_member_name.obj=1;another_long_name.obj=2;"},
      {"a name behind the header", "!<arch>\n" + member("#1/20", std::string("long_bsd_member.obj\0", 20) + "xy"),
       "long_bsd_member.obj=xy;"},
      {"no members", "!<arch>\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArchiveMember> members;
    std::string error;
    ASSERT_TRUE(read_archive(c.archive, members, error)) << error;
    EXPECT_EQ(c.members, names_of(members));
  }
}

TEST(Archive, FaultsAreNamed) {
  std::string good = member("a.obj/", "abcd");
  // The first header starts at 8, behind the magic, hence the 8 in the messages. Inside a header
  // the size field starts at 48 and the end mark at 58, where two of the cases edit it.
  struct Case {
    const char* what;
    std::string archive;
    const char* error;
  } cases[] = {
      {"no magic", "<arch>\n" + good, "not an archive"},
      {"header cut short", "!<arch>\n" + good.substr(0, 30), "member header at 8 truncated"},
      {"no end mark", "!<arch>\n" + good.substr(0, 58) + "x\n" + good.substr(60), "bad member header at 8"},
      {"size not a number", "!<arch>\n" + header("a.obj/", 0).replace(48, 10, "ten       ") + "abcd",
       "bad member header at 8"},
      {"size past the end", "!<arch>\n" + header("a.obj/", 100) + "abcd",
       "member at 8: 100 bytes run past the end of the archive"},
      {"name not in the table", "!<arch>\n" + member("/5", "x"), "member name /5 is not in the name table"},
      {"name past its member", "!<arch>\n" + member("#1/9", "ab"), "member name of 9 bytes runs past its member"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArchiveMember> members;
    std::string error;
    EXPECT_FALSE(read_archive(c.archive, members, error));
    EXPECT_EQ(c.error, error);
  }
  EXPECT_TRUE(is_archive("!<arch>\n"));
  EXPECT_FALSE(is_archive("!<arch"));
}

}  // namespace
