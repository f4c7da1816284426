// A store of records that never move: chunks of CHUNK records, each chunk
// one allocation, filled in order. Adding a record costs no allocation but
// once a chunk, and records added one after the other lie one after the
// other in memory, so that a walk in the order they were made, or a load
// of the records made after one, reads memory in order.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

template <typename T, size_t CHUNK = 1024>
class ChunkStore {
  static_assert((CHUNK & (CHUNK - 1)) == 0, "a chunk holds a power of two of records");

 public:
  template <typename Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;
    Iterator() = default;
    Iterator(const std::vector<std::unique_ptr<T[]>>* chunks, size_t index) : chunks_(chunks), index_(index) {}
    reference operator*() const { return (*chunks_)[index_ / CHUNK][index_ % CHUNK]; }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const std::vector<std::unique_ptr<T[]>>* chunks_ = nullptr;
    size_t index_ = 0;
  };
  using iterator = Iterator<T>;
  using const_iterator = Iterator<const T>;

  ChunkStore() = default;
  ChunkStore(const ChunkStore&) = delete;
  ChunkStore& operator=(const ChunkStore&) = delete;

  /// A fresh record (a value-initialised T) at the end.
  T& emplace_back() {
    if (size_ == chunks_.size() * CHUNK) chunks_.push_back(std::make_unique<T[]>(CHUNK));
    T& record = (*this)[size_];
    ++size_;
    return record;
  }
  /// Drops the last record; the next one added in its place is fresh.
  void pop_back() {
    --size_;
    (*this)[size_] = T();
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return chunks_[i / CHUNK][i % CHUNK]; }
  const T& operator[](size_t i) const { return chunks_[i / CHUNK][i % CHUNK]; }
  iterator begin() { return {&chunks_, 0}; }
  iterator end() { return {&chunks_, size_}; }
  const_iterator begin() const { return {&chunks_, 0}; }
  const_iterator end() const { return {&chunks_, size_}; }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;  // every record of a chunk is made with it
  size_t size_ = 0;
};
