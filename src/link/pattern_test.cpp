/*
 * Runs glob_match and file_pattern_matches over tables of pattern, subject and expected result.
 * The first table uses bare strings; the second also covers how an input object's path and member
 * become the text to match. EXPECT_EQ goes on after a failure, so SCOPED_TRACE names the row.
 */
#include "link/pattern.h"

#include <gtest/gtest.h>

#include "link/inputs.h"

namespace {

// In "a*b*c" against "aXbYbZc" the second star grows one character at a time until it has taken
// "YbZ"; without the last c, the text ends too early. "[]]" matches because a "]" first in a set
// is a member.
TEST(Pattern, Wildcards) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {".text", ".text", true},   {".text", ".text2", false}, {"*", "", true},
      {"*", "anything", true},    {".t*", ".text", true},     {"*t", ".text", true},
      {"*x*", ".text", true},     {"*y*", ".text", false},    {"?text", ".text", true},
      {"?text", "text", false},   {"c0000?", "c00001", true}, {"c[0-3]", "c2", true},
      {"c[0-3]", "c4", false},    {"c[!0-3]", "c4", true},    {"c[^0-3]", "c1", false},
      {"c[ab]x", "cbx", true},    {"[", "[", true},           {"*.obj", "lib.a:m.obj", true},
      {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false}, {"**", "x", true},
      {"[]]", "]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(c.match, glob_match(c.pattern, c.text));
  }
}

// A file by its path as given or its base name; a member by
// "archive:member", the archive again by path or base name.
TEST(Pattern, FilesAndMembers) {
  InputObject plain{"dir/m1.obj", "dir/m1.obj", "", {}};
  // A member is matched with its archive in front, so "putc.obj" or "util.a" alone does not take
  // it.
  InputObject member{"lib/util.a(putc.obj)", "lib/util.a", "putc.obj", {}};
  struct Case {
    const char* pattern;
    const InputObject& object;
    bool match;
  } cases[] = {
      {"dir/m1.obj", plain, true},
      {"m1.obj", plain, true},
      {"*m1*", plain, true},
      {"m2.obj", plain, false},
      {"lib/util.a:putc.obj", member, true},
      {"util.a:putc.obj", member, true},
      {"util.a:*", member, true},
      {"*:putc.obj", member, true},
      {"putc.obj", member, false},
      {"util.a", member, false},
      {"*", member, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.object.name);
    EXPECT_EQ(c.match, file_pattern_matches(c.pattern, c.object));
  }
}

}  // namespace
