#include "target/replay_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records of every length, enough of them to fill several chunks, read
// back in order as they were written, whichever way they fell on the
// chunk boundaries; past the last record nothing is read.
TEST(ReplayStore, RecordsReadBackInOrderAcrossChunks) {
  ReplayStore store;
  std::vector<size_t> lengths;
  uint16_t next = 1;
  for (size_t i = 0; lengths.size() < 3 * ReplayStore::CHUNK / 3; ++i) {
    size_t n = 2 + i % 4;  // 2 to 5 words, as the records of one to three instruction words
    lengths.push_back(n);
    uint16_t* record = store.append(n);
    for (size_t k = 0; k < n; ++k) record[k] = next++;
  }
  for (int round = 0; round < 2; ++round) {
    store.rewind();
    uint16_t expected = 1;
    for (size_t i = 0; i < lengths.size(); ++i) {
      const uint16_t* record = store.peek(lengths[i]);
      ASSERT_NE(nullptr, record) << "record " << i;
      for (size_t k = 0; k < lengths[i]; ++k) ASSERT_EQ(expected++, record[k]) << "record " << i << " word " << k;
      store.skip(lengths[i]);
    }
    EXPECT_EQ(nullptr, store.peek(2));
  }
  // A read of more words than the last record holds finds nothing.
  store.rewind();
  for (size_t i = 0; i + 1 < lengths.size(); ++i) store.skip(lengths[i]);
  EXPECT_NE(nullptr, store.peek(lengths.back()));
  EXPECT_EQ(nullptr, store.peek(lengths.back() + 1));
  store.clear();
  EXPECT_EQ(nullptr, store.peek(1));
}

}  // namespace
