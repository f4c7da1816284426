#include "symbols/hash_table.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

TEST(HashName, KnownBuckets) {
  struct Case {
    const char* name;
    int bucket;
  } cases[] = {
      {"A", 65}, {"AB", 196}, {"ABC", 37}, {"LOOP", 107}, {"R4", 5}, {"r4", 69},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF", 48},  // the sum wraps to -1736
      {"\xff", 1},                               // characters are signed: -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bucket, hash_name(c.name));
  }
}

struct Rec {
  Rec* next = nullptr;
  std::string name;
  int id = 0;
};

TEST(ChainedTable, NewestFirstAndRemoval) {
  std::deque<Rec> store;
  ChainedTable<Rec> table;
  auto add = [&](const char* name, int id) {
    store.push_back(Rec{nullptr, name, id});
    table.link(&store.back());
  };
  add("MOV", 1);
  add("X", 2);
  add("MOV", 3);  // a later record of the same name hides the first
  EXPECT_EQ(3, table.find("MOV")->id);
  EXPECT_EQ(nullptr, table.find("mov"));
  table.remove_if([](const Rec* r) { return r->id == 3; });
  EXPECT_EQ(1, table.find("MOV")->id);  // the older record shows again
  EXPECT_EQ(2, table.find("X")->id);
  // Chain order within a bucket is newest first.
  add("MOV", 4);
  Rec* head = table.head(hash_name("MOV"));
  ASSERT_NE(nullptr, head);
  EXPECT_EQ(4, head->id);
  EXPECT_EQ(1, head->next->id);
}

}  // namespace
