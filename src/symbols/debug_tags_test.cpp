#include "symbols/debug_tags.h"

#include <gtest/gtest.h>

namespace {

// A lookup of a new name makes an empty record; later lookups find that
// record, whose address stays put however many tags follow (fix-ups hold it).
TEST(DebugTags, LookupCreatesOnceAndRecordsStay) {
  TagTable tags;
  DebugTag& point = lookup_tag(tags, "point");
  EXPECT_EQ("point", point.name);
  EXPECT_FALSE(point.defined);
  EXPECT_FALSE(point.indexed);
  point.defined = true;
  point.coff_index = 40;
  for (int i = 0; i < 3000; ++i) lookup_tag(tags, "t" + std::to_string(i));
  EXPECT_EQ(&point, &lookup_tag(tags, "point"));
  EXPECT_EQ(40u, lookup_tag(tags, "point").coff_index);
  EXPECT_NE(&point, &lookup_tag(tags, "Point"));  // names are compared exactly
  EXPECT_EQ(3002u, tags.store.size());
}

// Pass 2 forgets where the entries were, not which tags exist.
TEST(DebugTags, PassTwoStartsWithoutIndices) {
  TagTable tags;
  DebugTag& a = lookup_tag(tags, "a");
  a.defined = true;
  a.indexed = true;
  a.coff_index = 7;
  begin_tags_pass(tags);
  EXPECT_TRUE(a.defined);
  EXPECT_FALSE(a.indexed);
}

}  // namespace
