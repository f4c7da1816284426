#include "symbols/hash_table.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// After links and removals, each chain holds its bucket's records newest
// first, and the walk in chain order visits the kept records exactly as
// the chains hold them, bucket after bucket.
TEST(ChainedTable, RemovalKeepsChainOrderAndTheWalkInChainOrder) {
  std::deque<Rec> store;
  ChainedTable<Rec> table;
  int id = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 500; ++i) {
      store.push_back(Rec{nullptr, "R" + std::to_string(i * 13 + round), ++id});
      table.link(&store.back());
    }
    table.remove_if([&](const Rec* r) { return r->id % 3 == round; });
  }
  std::vector<std::vector<int>> chains(HASH_BUCKETS);
  size_t count = 0;
  for (int b = 0; b < HASH_BUCKETS; ++b) {
    for (Rec* r = table.head(b); r; r = r->next) chains[b].push_back(r->id);
    count += chains[b].size();
    EXPECT_TRUE(std::is_sorted(chains[b].rbegin(), chains[b].rend())) << b;  // newest (highest id) first
  }
  // Round r's removal took every record so far whose id is r modulo 3.
  size_t survivors = 0;
  for (int i = 1; i <= id; ++i) survivors += i % 3 != 2 && !(i % 3 == 0 && i <= 500) && !(i % 3 == 1 && i <= 1000);
  EXPECT_EQ(survivors, count);
  EXPECT_GT(count, 400u);
  auto keep = [](const Rec& r) { return r.id % 4 != 1; };
  std::vector<int> expected, walked;
  for (const std::vector<int>& chain : chains) {
    for (int kept : chain) {
      if (keep(store[kept - 1])) expected.push_back(kept);
    }
  }
  table.for_each_in_chain_order(keep, [&](Rec& r) { walked.push_back(r.id); });
  EXPECT_GT(walked.size(), 300u);
  EXPECT_EQ(expected, walked);
  for (int b = 0; b < HASH_BUCKETS; ++b) {
    for (int kept : chains[b]) EXPECT_EQ(kept, table.find(store[kept - 1].name)->id);
  }
}

}  // namespace

namespace {

// A key folded in one pass must find what the folded name was stored as.
TEST(NameKey, UpperKeyFoldsOnlyLowerCaseLetters) {
  struct Case {
    const char* name;
    const char* folded;
  } cases[] = {
      {"MOV", "MOV"}, {"mov", "MOV"}, {"Loop_1$", "LOOP_1$"}, {"", ""},
      {"a.b", "A.B"}, {"\xe4x", "\xe4X"},  // only a to z fold
      {"@[`{", "@[`{"},                    // the characters around both letter ranges stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string buffer;
    NameKey key = upper_key(c.name, buffer);
    EXPECT_EQ(c.folded, key.text);
    EXPECT_EQ(exact_key(c.folded).hash, key.hash);
    // A name held in a string is read by other loads than a view of it.
    EXPECT_EQ(exact_key(std::string_view(c.name)).hash, exact_key(std::string(c.name)).hash);
  }
}

// Names are hashed and compared a word at a time, with loads that differ
// by length and by where the name is held: every length up to past two
// words, and a change at every position, must count the same either way.
TEST(NameKey, EveryLengthAndPositionCounts) {
  for (size_t length = 0; length <= 40; ++length) {
    std::string name;
    for (size_t i = 0; i < length; ++i) name.push_back(static_cast<char>('a' + i % 26));
    SCOPED_TRACE(length);
    std::string upper = name;
    fold_upper(upper);
    // The same name in the middle of other text, where no byte around it may count.
    std::string line = "xx" + name + "yyyyyyyyyyyyyyyy";
    std::string_view in_line = std::string_view(line).substr(2, length);
    std::string buffer;
    NameKey key = upper_key(name, buffer);
    EXPECT_EQ(upper, key.text);
    EXPECT_EQ(exact_key(upper).hash, key.hash);
    EXPECT_EQ(key.hash, upper_key(in_line, buffer).hash);
    EXPECT_TRUE(is_key_name(upper, upper_key(in_line, buffer)));
    EXPECT_TRUE(is_key_name(name, exact_key(in_line)));
    EXPECT_FALSE(is_key_name(name, exact_key(name + "A")));
    for (size_t i = 0; i < length; ++i) {
      std::string other = name;
      other[i] = '_';
      EXPECT_FALSE(is_key_name(name, exact_key(other))) << "changed at " << i;
      // Bytes with the high bit set read as no letter, whatever their low bits.
      other[i] = static_cast<char>(0x80 | name[i]);
      NameKey kept = upper_key(other, buffer);
      EXPECT_EQ(exact_key(kept.text).hash, kept.hash);
      EXPECT_EQ(static_cast<char>(0x80 | name[i]), kept.text[i]);
    }
  }
}

// Enough names that the slot array passes the size where it is allocated
// on huge pages, grows there again, and still finds every name.
TEST(ChainedTable, LargeIndexFindsEveryName) {
  std::deque<Rec> store;
  ChainedTable<Rec> table;
  constexpr int COUNT = 300000;
  for (int i = 0; i < COUNT; ++i) {
    store.push_back(Rec{nullptr, "N" + std::to_string(i), i});
    table.link(&store.back());
  }
  std::string buffer;
  for (int i = 0; i < COUNT; i += 997) {
    std::string name = "n" + std::to_string(i);
    const Rec* r = table.find(upper_key(name, buffer));
    ASSERT_NE(nullptr, r) << name;
    EXPECT_EQ(i, r->id);
  }
  EXPECT_EQ(nullptr, table.find("N300000"));
  table.remove_if([](const Rec* r) { return r->id % 2 == 1; });
  EXPECT_EQ(nullptr, table.find("N1"));
  EXPECT_EQ(2, table.find("N2")->id);
}

}  // namespace
