#include "listing/cross_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "asm_fixture.h"
#include "base/format.h"

namespace {

constexpr char COLUMN_HEADER[] = "LABEL                            VALUE       DEFN    REF\n\n";

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The listing from the first column header of the table on.
std::string table_of(const std::string& listing) {
  size_t at = listing.find(COLUMN_HEADER);
  return at == std::string::npos ? std::string() : listing.substr(at);
}

std::string padded(const std::string& name) { return name + std::string(name.size() < 33 ? 33 - name.size() : 1, ' '); }

// The lines of one symbol's entry: its own line and the continuation lines under it.
std::vector<std::string> entry_of(const std::string& table, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(table);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (inside && line.rfind(std::string(50, ' '), 0) == 0) {
      lines.push_back(line);
      continue;
    }
    inside = line.rfind(padded(name), 0) == 0;
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::string repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

TEST(CrossReference, NameOrderByCharacterCode) {
  AsmFixture f;
  f.assemble("b\n_x\nABCDEFGH_2\nAB\nABCDEFGHI\nA\nABCDEFGH\nA0\nB\nABCDEFGH_1\n mov r4,R5\n", {"-x"});
  std::istringstream in(table_of(f.file("t.lst")).substr(sizeof COLUMN_HEADER - 1));
  std::vector<std::string> names;
  std::string word, rest;
  while (in >> word && std::getline(in, rest)) names.push_back(word);
  // Digits before capitals before "_" before small letters; a prefix first,
  // also past the eighth character; no registers.
  EXPECT_EQ((std::vector<std::string>{"A", "A0", "AB", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGH_1", "ABCDEFGH_2", "B", "_x",
                                      "b"}),
            names);
}

TEST(CrossReference, EqualNamesKeepChainOrder) {
  // Equal names do not arise from a source, so the records are linked by
  // hand; enough of them that an unstable sort would mix them up.
  FakeHost host;
  Assembler as(host);
  add_register(as, "r4", 4, 1);
  std::vector<Symbol*> linked;
  for (int i = 0; i < 300; ++i) {
    Symbol* s = new_symbol(as, std::string(1, "CAB"[i % 3]));
    as.symbols.symbol_table.link(s);
    linked.push_back(s);
  }
  std::vector<const Symbol*> list = cross_reference_symbols(as.symbols);
  ASSERT_EQ(300u, list.size());  // the two register spellings are left out
  // Within a name, the newest linked heads its chain and comes first.
  std::vector<const Symbol*> expected;
  for (char name : {'A', 'B', 'C'}) {
    for (auto it = linked.rbegin(); it != linked.rend(); ++it) {
      if ((*it)->name[0] == name) expected.push_back(*it);
    }
  }
  EXPECT_EQ(expected, list);
}

// The object file is written from the hash chains after the table: the
// table must leave every global, external and local symbol in place.
TEST(CrossReference, ObjectFileIsTheSameWithTheTable) {
  const std::string source =
      " .global ENTRY, COUNT\n"
      " .ref OUTSIDE, HELPER\n"
      "ENTRY mov #COUNT,r4\n"
      " call #HELPER\n"
      "LOOP dec r4\n"
      " jne LOOP\n"
      " mov &OUTSIDE,r5\n"
      " .data\n"
      "TABLE .word ENTRY, OUTSIDE, LOOP\n"
      " .bss COUNT, 2\n"
      "LIMIT .set 10\n"
      " .end\n";
  struct Case {
    std::vector<std::string> without, with;
  } cases[] = {{{}, {"-x"}}, {{"-s"}, {"-s", "-x"}}, {{"-l"}, {"-l", "-x"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.with.size() > 1 ? c.with[0] + " -x" : "-x");
    AsmFixture plain;
    ASSERT_EQ(0, plain.assemble(source, c.without));
    AsmFixture crossed;
    ASSERT_EQ(0, crossed.assemble(source, c.with));
    ASSERT_NE(std::string::npos, crossed.file("t.lst").find(COLUMN_HEADER));
    std::string object = plain.file("t.obj");
    for (const char* name : {"ENTRY", "COUNT", "OUTSIDE", "HELPER"}) {
      EXPECT_NE(std::string::npos, object.find(name)) << name;
    }
    std::string other = crossed.file("t.obj");
    EXPECT_EQ(object.size(), other.size());
    auto [at, other_at] = std::mismatch(object.begin(), object.end(), other.begin(), other.end());
    EXPECT_TRUE(at == object.end() && other_at == other.end())
        << "objects differ from offset " << (at - object.begin());
  }
}

TEST(CrossReference, KeepsTheNewest127References) {
  struct Case {
    int uses;
    int first_shown;  ///< line of the oldest reference kept
  } cases[] = {{126, 2}, {127, 2}, {128, 3}, {130, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uses);
    AsmFixture f;
    f.assemble("X .set 1\n" + repeated(" .word X\n", c.uses), {"-x", "--s"});
    std::vector<std::string> entry = entry_of(table_of(f.file("t.lst")), "X");
    int shown = std::min(c.uses, 127);
    ASSERT_EQ(static_cast<size_t>((shown + 3) / 4), entry.size());
    // Value and mark, definition, then the oldest reference kept.
    std::string head = padded("X") + "0001    " + " " + "      1 " + "     " + std::to_string(c.first_shown) + " ";
    EXPECT_EQ(head, entry[0].substr(0, head.size()));
    // The newest reference is always the last one printed.
    std::string last = std::to_string(c.uses + 1) + " ";
    EXPECT_EQ(last, entry.back().substr(entry.back().size() - last.size()));
  }
}

TEST(CrossReference, DefinitionColumn) {
  AsmFixture f;
  f.assemble(
      "N .set 5\n"  // set again below: the first definition is shown
      "N .set 7\n"
      "L\n"
      "L\n"        // a duplicate: still the first, and no reference
      "X .set\n"   // rejected in pass 2 before the name is looked up: no definition record
      " .word X, N\n",
      {"-x"});
  std::string table = table_of(f.file("t.lst"));
  EXPECT_EQ(std::vector<std::string>{padded("L") + "0000    '      3 "}, entry_of(table, "L"));
  EXPECT_EQ(std::vector<std::string>{padded("N") + "0007           1      6 "}, entry_of(table, "N"));
  EXPECT_EQ(std::vector<std::string>{padded("X") + "0000                  6 "}, entry_of(table, "X"));
}

TEST(CrossReference, RealValues) {
  struct Case {
    const char* value;
    const char* column;  ///< the nine columns after the name
  } cases[] = {
      {"2.5e1", " 2.5e+01 "},
      {"-2.5", "-2.5e+00 "},  // the minus takes the place of the blank, once
      {"0.0", " 0.0e+00 "},
      {"-0.0", " 0.0e+00 "},  // zero is never negative
      {"1.0e100", " 1.0e+100 "},
      {"-1.0e-100", "-1.0e-100 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    AsmFixture f;
    f.assemble(std::string("V .set ") + c.value + "\n", {"-x"});
    EXPECT_EQ(std::vector<std::string>{padded("V") + c.column + "      1 "}, entry_of(table_of(f.file("t.lst")), "V"));
  }
}

TEST(CrossReference, LongNamesAreWrittenWhole) {
  AsmFixture f;
  const std::string name = "A_PREDEFINED_NAME_OF_THIRTY_SEVEN_CH";
  ASSERT_GT(name.size(), 32u);
  f.assemble(" .end\n", {"-x", "-d" + name + "=3"});
  std::string table = table_of(f.file("t.lst"));
  EXPECT_NE(std::string::npos, table.find("\n" + name + " 0003     "));
}

// A page holds the header (5 lines), the column header (2) and entries
// while the page has fewer than page length - (n-1)/9 - 1 lines before an
// entry with n references. A comes first, with its references on one line
// per four; A000 ..., one-line entries, fill the page; Z follows.
TEST(CrossReference, PageCheckBeforeEachEntry) {
  struct Case {
    int first;       ///< references of A
    int fillers;     ///< one-line entries before Z
    int references;  ///< of Z
    const char* option;
    size_t column_headers;  ///< in the table
    bool break_before_z;
  } cases[] = {
      {0, 51, 0, "", 2, true},     // 59 lines on the page: (0 - 1) / 9 is 0
      {0, 50, 0, "", 1, false},    // 58
      {0, 51, 1, "", 2, true},
      {0, 50, 9, "", 1, false},    // still one line kept free
      {0, 50, 10, "", 2, true},    // two from ten references on
      {0, 49, 10, "", 1, false},
      {0, 49, 19, "", 2, true},    // three from nineteen on
      {0, 48, 19, "", 1, false},
      {0, 102, 0, "", 2, false},   // the second page counts from its own header
      {0, 103, 0, "", 3, true},
      {9, 49, 0, "", 2, true},     // A takes three lines
      {9, 48, 0, "", 1, false},
      {0, 51, 0, "-b", 1, false},  // one header for the listing: no break, no column header
      {0, 51, 0, "--s", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " first, " + std::to_string(c.fillers) + " fillers, " +
                 std::to_string(c.references) + " references " + c.option);
    std::string source = repeated(" .word A\n", c.first) + "A\n";
    for (int i = 0; i < c.fillers; ++i) source += strprintf("A%03d\n", i);
    source += repeated(" .word Z\n", c.references) + "Z\n";
    std::vector<std::string> args{"-x"};
    if (*c.option) args.push_back(c.option);
    AsmFixture f;
    f.assemble(source, args);
    std::string table = table_of(f.file("t.lst"));
    EXPECT_EQ(c.column_headers, count(table, COLUMN_HEADER));
    size_t z = table.find('\n' + padded("Z"));
    ASSERT_NE(std::string::npos, z);
    std::string before_z = table.substr(0, z + 1);
    bool header_before_z = before_z.size() >= sizeof COLUMN_HEADER - 1 &&
                           before_z.compare(before_z.size() - (sizeof COLUMN_HEADER - 1), std::string::npos,
                                            COLUMN_HEADER) == 0;
    EXPECT_EQ(c.break_before_z, header_before_z);
    if (c.break_before_z) {
      size_t page = before_z.rfind('\f');
      ASSERT_NE(std::string::npos, page);
      EXPECT_EQ(0u, before_z.compare(page, 23, "\fTAVRIX Macro Assembler"));
    }
    if (*c.option) {
      EXPECT_EQ(0u, count(f.file("t.lst"), "\f"));
    }
  }
}

}  // namespace
