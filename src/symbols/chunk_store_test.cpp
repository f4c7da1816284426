#include "symbols/chunk_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Record {
  int number = -1;
  std::string name;
};

// Records added across several chunks keep their addresses and their
// order; a walk sees exactly the records added, and a record dropped
// from the end comes back fresh.
TEST(ChunkStore, RecordsStayPutInTheOrderAdded) {
  ChunkStore<Record, 4> store;
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(store.begin(), store.end());
  std::vector<Record*> added;
  for (int i = 0; i < 11; ++i) {
    Record& r = store.emplace_back();
    EXPECT_EQ(-1, r.number);
    r.number = i;
    r.name = "record number " + std::to_string(i) + ", long enough to need its own memory";
    added.push_back(&r);
  }
  EXPECT_EQ(11u, store.size());
  std::vector<int> walked;
  for (Record& r : store) walked.push_back(r.number);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), walked);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(added[i], &store[i]);
    EXPECT_EQ(i, added[i]->number);
  }
  // Within a chunk, a record follows the one made before it in memory.
  EXPECT_EQ(added[0] + 1, added[1]);
  EXPECT_EQ(added[4] + 3, added[7]);

  store.pop_back();
  store.pop_back();
  EXPECT_EQ(9u, store.size());
  Record& again = store.emplace_back();
  EXPECT_EQ(added[9], &again);
  EXPECT_EQ(-1, again.number);
  EXPECT_TRUE(again.name.empty());
  EXPECT_EQ(10u, store.size());

  const ChunkStore<Record, 4>& view = store;
  EXPECT_EQ(10, std::count_if(view.begin(), view.end(), [](const Record&) { return true; }));
  EXPECT_TRUE(std::none_of(view.begin(), view.end(), [](const Record& r) { return r.number == 10; }));
}

}  // namespace
