// The chained hash table shared by the symbol, operation, substitution-symbol
// and debug-tag tables. The 211 bucket chains decide the order of several
// outputs (undefined-symbol list, object symbols, cross-reference), so they
// are kept exactly; a name index beside them makes lookups constant-time
// however long the chains grow.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

constexpr int HASH_BUCKETS = 211;

/// Bucket of a name: h = c0, h = 2h + c for each further character (signed
/// 8-bit characters, wrapping 32-bit arithmetic), then |h rem 211|.
int hash_name(std::string_view text);

/// Changes the lower-case letters of `text` to upper case in place.
void fold_upper(std::string& text);

/// A chained hash table of records that carry `std::string name` and
/// `Record* next`. The table does not own the records.
template <typename Record>
class ChainedTable {
 public:
  /// Newest record of the name, or null.
  Record* find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
  }
  /// Links the record at the head of its chain; it becomes the newest of its name.
  void link(Record* record) {
    int bucket = hash_name(record->name);
    record->next = heads_[bucket];
    heads_[bucket] = record;
    index_[std::string_view(record->name)] = record;
  }
  /// Unlinks every record for which `drop(record)` holds.
  template <typename Pred>
  void remove_if(Pred drop) {
    for (Record*& head : heads_) {
      Record** link = &head;
      while (*link) {
        if (drop(*link)) {
          *link = (*link)->next;
        } else {
          link = &(*link)->next;
        }
      }
    }
    rebuild_index();
  }
  Record* head(int bucket) const { return heads_[bucket]; }
  void clear() {
    heads_.fill(nullptr);
    index_.clear();
  }

 private:
  void rebuild_index() {
    index_.clear();
    // Chains run newest first, so the first record met of a name is its newest.
    for (Record* head : heads_) {
      for (Record* r = head; r; r = r->next) index_.try_emplace(std::string_view(r->name), r);
    }
  }

  std::array<Record*, HASH_BUCKETS> heads_{};
  std::unordered_map<std::string_view, Record*> index_;
};
