/*
 * Checks the path helpers as pure string functions, with tables of names for splitting and
 * extensions and single calls for the rest. A table row is traced by its name, so a failure shows
 * which input broke.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

namespace {

// Separators are tried by kind, not by position, and a dot before the chosen one stays in the
// directory: "dir.v\x" has no extension.
TEST(Paths, SplitPath) {
  struct Case {
    const char* name;
    const char* dir;
    const char* base;
    const char* ext;
  } cases[] = {
      {"x.asm", "", "x", "asm"},          {"dir/x.asm", "dir/", "x", "asm"},
      {"c:x", "c:", "x", ""},             {"a\\b/c.d", "a\\", "b/c", "d"},  // "\" is looked for first
      {"dir.v\\x", "dir.v\\", "x", ""},   {"a/b.c/d", "a/b.c/", "d", ""},
      {"name", "", "name", ""},           {"x.tar.gz", "", "x.tar", "gz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplitPath p = split_path(c.name);
    EXPECT_EQ(c.dir, p.dir);
    EXPECT_EQ(c.base, p.base);
    EXPECT_EQ(c.ext, p.ext);
  }
}

TEST(Paths, JoinPath) {
  EXPECT_EQ("inc/defs", join_path("inc", "defs"));
  EXPECT_EQ("defs", join_path("", "defs"));
  EXPECT_EQ("inc/defs", join_path("inc/", "defs"));
  EXPECT_EQ("inc\\defs", join_path("inc\\", "defs"));
  EXPECT_EQ("c:defs", join_path("c:", "defs"));
  // The extension may come with or without its dot; either way exactly one is written.
  EXPECT_EQ("inc/defs.asm", join_path("inc", "defs", "asm"));
  EXPECT_EQ("inc/defs.asm", join_path("inc", "defs", ".asm"));
}

TEST(Paths, Extensions) {
  struct Case {
    const char* name;
    const char* ext;
    // Matters only when the name has an extension: "x.s" keeps its own without it.
    bool force;
    const char* result;
    const char* stripped;
  } cases[] = {
      {"x", "asm", false, "x.asm", "x"},
      {"x.s", "asm", false, "x.s", "x"},
      {"out.log", "err", true, "out.err", "out"},
      {"dir.v\\x", "asm", false, "dir.v\\x.asm", "dir.v\\x"},
      {"dir.v/x", "obj", true, "dir.v/x.obj", "dir.v/x"},
      {"x.", "err", true, "x.err", "x"},
      {"x", ".lst", false, "x.lst", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    set_extension(name, c.ext, c.force);
    EXPECT_EQ(c.result, name);
    // Starts again from the input, not from the result above, so "x." is seen to lose its bare
    // dot.
    std::string stripped = c.name;
    strip_extension(stripped);
    EXPECT_EQ(c.stripped, stripped);
  }
  EXPECT_TRUE(has_directory("a/b"));
  EXPECT_TRUE(has_directory("a\\b"));
  EXPECT_TRUE(has_directory("c:b"));
  EXPECT_FALSE(has_directory("ab.c"));
}

}  // namespace
