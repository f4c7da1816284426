// The debug-tag table. Records are created by lookup and never removed;
// both passes define the same tags, and only pass 2 gives them indices.
#include "symbols/debug_tags.h"

DebugTag& lookup_tag(TagTable& tags, std::string_view name) {
  if (DebugTag* tag = tags.table.find(name)) return *tag;
  DebugTag& tag = tags.store.emplace_back();
  tag.name = name;
  tags.table.link(&tag);
  return tag;
}

void begin_tags_pass(TagTable& tags) {
  for (DebugTag& tag : tags.store) tag.indexed = false;
}
