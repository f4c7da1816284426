// A store of records that never move: chunks of CHUNK records, each chunk
// one allocation, filled in order. Adding a record costs no allocation but
// once a chunk, and records added one after the other lie one after the
// other in memory, so that a walk in the order they were made, or a load
// of the records made after one, reads memory in order.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

template <typename T, size_t CHUNK = 1024>
class ChunkStore {
  static_assert((CHUNK & (CHUNK - 1)) == 0, "a chunk holds a power of two of records");
  /// Room for one record. A chunk's room is left as it comes: each record
  /// is made in its room when it is added, so that its memory is written
  /// once, not also when the chunk is allocated.
  struct alignas(T) Room {
    unsigned char bytes[sizeof(T)];
  };
  using Chunks = std::vector<std::unique_ptr<Room[]>>;
  static T& record_at(const Chunks& chunks, size_t i) {
    return *std::launder(reinterpret_cast<T*>(chunks[i / CHUNK][i % CHUNK].bytes));
  }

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
    Iterator(const Chunks* chunks, size_t index) : chunks_(chunks), index_(index) {}
    reference operator*() const { return record_at(*chunks_, index_); }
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
    const Chunks* chunks_ = nullptr;
    size_t index_ = 0;
  };
  using iterator = Iterator<T>;
  using const_iterator = Iterator<const T>;

  ChunkStore() = default;
  ChunkStore(const ChunkStore&) = delete;
  ChunkStore& operator=(const ChunkStore&) = delete;
  ~ChunkStore() {
    for (size_t i = 0; i < size_; ++i) (*this)[i].~T();
  }

  /// A fresh record (a value-initialised T) at the end.
  T& emplace_back() {
    if (size_ == chunks_.size() * CHUNK) chunks_.push_back(std::unique_ptr<Room[]>(new Room[CHUNK]));
    T* record = ::new (static_cast<void*>(chunks_[size_ / CHUNK][size_ % CHUNK].bytes)) T();
    ++size_;
    return *record;
  }
  /// Drops the last record; the next one added in its place is fresh.
  void pop_back() {
    --size_;
    (*this)[size_].~T();
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return record_at(chunks_, i); }
  const T& operator[](size_t i) const { return record_at(chunks_, i); }
  iterator begin() { return {&chunks_, 0}; }
  iterator end() { return {&chunks_, size_}; }
  const_iterator begin() const { return {&chunks_, 0}; }
  const_iterator end() const { return {&chunks_, size_}; }

 private:
  Chunks chunks_;  // the first size_ rooms hold records
  size_t size_ = 0;
};
