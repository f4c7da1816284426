#include "symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asm_fixture.h"

namespace {

struct PassTwo {
  FakeHost host;
  Assembler as{host};
  PassTwo() { as.pass.pass_one = false; }
};

TEST(SymbolTable, PassRulesOfLookup) {
  FakeHost host;
  Assembler as(host);
  as.pass.pass_one = true;
  EXPECT_EQ(nullptr, find_symbol(as, LOOKUP_USE, "NEW"));  // pass 1 creates nothing
  EXPECT_EQ(nullptr, as.symbols.symbol_table.find("NEW"));

  as.pass.pass_one = false;
  Symbol* s = find_symbol(as, LOOKUP_USE, "NEW");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(SYM_REFERENCED, s->state);
  EXPECT_EQ(16, s->width);
  EXPECT_TRUE(s->flags & F_USED);
  EXPECT_EQ(s, find_symbol(as, LOOKUP_DECLARE, "NEW"));

  Symbol* d = find_symbol(as, LOOKUP_DEFINE, "DEF");
  EXPECT_FALSE(d->flags & F_USED);
}

TEST(SymbolTable, CrossReferenceRecords) {
  PassTwo p;
  p.as.options.cross_reference = true;
  p.as.source.input.top().file_letter = 'B';
  p.as.source.input.top().line = 7;
  Symbol* s = find_symbol(p.as, LOOKUP_DEFINE, "X");
  p.as.source.input.top().line = 70000;
  find_symbol(p.as, LOOKUP_USE, "X");
  ASSERT_NE(nullptr, s->xrefs);
  EXPECT_EQ(70000u, s->xrefs->line);  // newest first
  EXPECT_FALSE(s->xrefs->is_definition);
  ASSERT_NE(nullptr, s->xrefs->next);
  EXPECT_EQ(7u, s->xrefs->next->line);
  EXPECT_EQ('B', s->xrefs->next->file_letter);
  EXPECT_TRUE(s->xrefs->next->is_definition);
  EXPECT_EQ(nullptr, s->xrefs->next->next);

  add_register(p.as, "r4", 4, 1);
  Symbol* reg = find_symbol(p.as, LOOKUP_USE, "R4");
  EXPECT_EQ(SYM_PREDEFINED, reg->state);
  EXPECT_EQ(nullptr, reg->xrefs);  // register names are not cross-referenced
}

TEST(SymbolTable, RegistersInBothSpellings) {
  PassTwo p;
  add_register(p.as, "sp", 1, 2);
  for (const char* name : {"sp", "SP"}) {
    Symbol* s = p.as.symbols.symbol_table.find(name);
    ASSERT_NE(nullptr, s) << name;
    EXPECT_EQ(SYM_PREDEFINED, s->state);
    EXPECT_EQ(F_REGISTER | F_ABSOLUTE, s->flags);
    EXPECT_EQ(1u, s->value);
    EXPECT_EQ(2u, s->aux);
    EXPECT_EQ(0, s->width);
  }
  // Under -c a lower-case use folds to the upper-case record.
  p.as.options.case_sensitive = false;
  EXPECT_EQ(p.as.symbols.symbol_table.find("SP"), find_symbol(p.as, LOOKUP_USE, "sp"));
}

TEST(SymbolTable, InsertRefusesDuplicates) {
  PassTwo p;
  Symbol* a = new_symbol(p.as, "A");
  Symbol* b = new_symbol(p.as, "A");
  EXPECT_TRUE(insert_symbol(p.as, a));
  EXPECT_FALSE(insert_symbol(p.as, b));
  EXPECT_EQ(MSG_DUPLICATE_DEFINITION, p.as.diag.pending_code);
  EXPECT_EQ(a, p.as.symbols.symbol_table.find("A"));
}

TEST(OperationTable, CaseBlindAndNewestFirst) {
  SymbolState st;
  add_directive(st, ".END", DIR_END);
  add_instruction(st, "MOV", CLASS_JUMP, 0x4000);
  EXPECT_EQ(DIR_END, find_operation(st, ".end")->directive);
  EXPECT_EQ(ENTRY_INSTRUCTION, find_operation(st, "mov")->entry_kind);
  // A macro of the same name is found before the instruction, and goes away
  // again with the pass-2 removal of macros.
  Operation* macro = new_operation(st, "Mov", ENTRY_MACRO);
  insert_operation(st, macro);
  EXPECT_EQ(macro, find_operation(st, "MOV"));
  st.operation_table.remove_if([](const Operation* op) { return op->entry_kind == ENTRY_MACRO; });
  EXPECT_EQ(ENTRY_INSTRUCTION, find_operation(st, "MOV")->entry_kind);
}

// Lookups are remembered by spelling; each spelling, looked up before and
// after every change of the table, must see the change.
TEST(OperationTable, RepeatedLookupsSeeEveryChange) {
  SymbolState st;
  add_instruction(st, "MOV", CLASS_JUMP, 0x4000);
  const std::vector<std::string> spellings = {"MOV", "mov", "Mov", "MACRO_NAME_LONGER_THAN_16", "Frob"};
  auto kinds = [&] {
    std::vector<int> k;
    for (const std::string& name : spellings) {
      Operation* op = find_operation(st, name);
      k.push_back(op ? op->entry_kind : -1);
    }
    return k;
  };
  EXPECT_EQ(kinds(), (std::vector<int>{ENTRY_INSTRUCTION, ENTRY_INSTRUCTION, ENTRY_INSTRUCTION, -1, -1}));
  for (const char* name : {"mov", "MACRO_NAME_LONGER_THAN_16", "FROB"}) insert_operation(st, new_operation(st, name, ENTRY_MACRO));
  EXPECT_EQ(kinds(), (std::vector<int>{ENTRY_MACRO, ENTRY_MACRO, ENTRY_MACRO, ENTRY_MACRO, ENTRY_MACRO}));
  st.operation_table.remove_if([](const Operation* op) { return op->entry_kind == ENTRY_MACRO; });
  EXPECT_EQ(kinds(), (std::vector<int>{ENTRY_INSTRUCTION, ENTRY_INSTRUCTION, ENTRY_INSTRUCTION, -1, -1}));
  st.operation_table.clear();
  EXPECT_EQ(kinds(), (std::vector<int>{-1, -1, -1, -1, -1}));
}

// The walk that orders the outputs visits the kept symbols exactly as the
// bucket chains hold them, bucket after bucket and newest first, and no
// symbol that is in the store but was never linked (a failed insert).
TEST(SymbolTable, WalkInBucketOrderFollowsTheChains) {
  PassTwo p;
  for (int i = 0; i < 3000; ++i) find_symbol(p.as, LOOKUP_USE, "S" + std::to_string(i * 7));
  insert_symbol(p.as, new_symbol(p.as, "LATE"));
  Symbol* duplicate = new_symbol(p.as, "S7");
  EXPECT_FALSE(insert_symbol(p.as, duplicate));
  Symbol* unlinked = new_symbol(p.as, "NEVER_LINKED");
  for (Symbol& s : p.as.symbols.symbol_store) {
    if (s.name.size() % 2 == 0) s.flags |= F_IN_OBJECT;  // some kept, some not
  }
  auto keep = [](const Symbol& s) { return !(s.flags & F_IN_OBJECT); };
  std::vector<const Symbol*> chains;
  for (int b = 0; b < HASH_BUCKETS; ++b) {
    for (Symbol* s = p.as.symbols.symbol_table.head(b); s; s = s->next) {
      if (keep(*s)) chains.push_back(s);
    }
  }
  std::vector<const Symbol*> walked;
  for_each_symbol_in_bucket_order(p.as.symbols, keep, [&](Symbol& s) { walked.push_back(&s); });
  EXPECT_GT(walked.size(), 1000u);
  EXPECT_EQ(chains, walked);
  EXPECT_EQ(walked.end(), std::find(walked.begin(), walked.end(), duplicate));
  EXPECT_EQ(walked.end(), std::find(walked.begin(), walked.end(), unlinked));
  bool none = true;
  for_each_symbol_in_bucket_order(p.as.symbols, [](const Symbol&) { return false; }, [&](Symbol&) { none = false; });
  EXPECT_TRUE(none);
}

TEST(SymbolTable, ManySymbolsKeepBucketOrder) {
  PassTwo p;
  constexpr int N = 200000;
  for (int i = 0; i < N; ++i) find_symbol(p.as, LOOKUP_USE, std::string("S") + std::to_string(i));
  int seen = 0;
  for (int b = 0; b < HASH_BUCKETS; ++b) {
    for (Symbol* s = p.as.symbols.symbol_table.head(b); s; s = s->next) ++seen;
  }
  EXPECT_EQ(N, seen);
  // Three chains, worked out once by hand and script from the bucket rule
  // (h = 'S', then h = 2h + c for each digit, rem 211): S0 gives 2*83 + 48 =
  // 214, bucket 3, and so does S141011 (h = 8443 = 40*211 + 3). A chain holds
  // its newest name first, so bucket 3 runs from S141011, the last of its 892
  // names to be entered, down to S0.
  struct Chain {
    int bucket;
    size_t length;
    std::vector<std::string> newest, oldest;
  } chains[] = {
      {0, 871, {"S141000", "S140200", "S140120"}, {"S887", "S879", "S799"}},
      {3, 892, {"S141011", "S141003", "S140211"}, {"S978", "S898", "S0"}},
      {210, 833, {"S140111", "S140103", "S140031"}, {"S886", "S878", "S798"}},
  };
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.bucket);
    std::vector<std::string> names;
    for (Symbol* s = p.as.symbols.symbol_table.head(c.bucket); s; s = s->next) names.push_back(s->name);
    ASSERT_EQ(c.length, names.size());
    EXPECT_EQ(c.newest, std::vector<std::string>(names.begin(), names.begin() + 3));
    EXPECT_EQ(c.oldest, std::vector<std::string>(names.end() - 3, names.end()));
  }
  EXPECT_EQ("S123456", find_symbol(p.as, LOOKUP_USE, "S123456")->name);
  EXPECT_EQ(static_cast<size_t>(N), p.as.symbols.symbol_store.size());
}

}  // namespace
