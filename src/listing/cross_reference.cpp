// The cross-reference table: one entry per symbol, sorted by name, with
// its value, definition and references, four references to a line.
#include "listing/cross_reference.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/format.h"
#include "driver/assembler.h"

namespace {

constexpr size_t MAX_REFERENCES = 127;  ///< the newest are kept
constexpr size_t REFERENCES_PER_LINE = 4;
constexpr size_t REFERENCE_INDENT = 50;  ///< a continuation line starts under the REF column
constexpr char COLUMN_HEADER[] = "LABEL                            VALUE       DEFN    REF\n\n";

/// Where one symbol is defined and used, taken from its Xref list.
struct Places {
  const Xref* definition = nullptr;     ///< the oldest definition
  std::vector<const Xref*> references;  ///< oldest first
};

// The list runs newest first: the last definition met is the oldest, and
// past MAX_REFERENCES the older references are the ones left out.
void collect_places(const Symbol& s, Places& p) {
  p.definition = nullptr;
  p.references.clear();
  for (const Xref* x = s.xrefs; x; x = x->next) {
    if (x->is_definition) {
      p.definition = x;
    } else if (p.references.size() < MAX_REFERENCES) {
      p.references.push_back(x);
    }
  }
  std::reverse(p.references.begin(), p.references.end());
}

// The section mark is the listing's own for a value, so an address reads
// the same here as in the object columns; absolute as the object file
// counts it.
char section_mark(const Symbol& s) {
  ExprValue v;
  bool absolute = (s.flags & F_ABSOLUTE) || !s.section;
  v.kind = absolute ? EXPR_ABS : EXPR_RELOC;
  v.section = s.section;
  return listing_mark(v);
}

// Nine columns (more for a hex value above 0xFFFF). The real formatter
// gets the magnitude and the sign takes the blank that leads a positive
// real, so both signs fill the same width.
std::string value_column(const Symbol& s) {
  if (!(s.state & SYM_DEFINED)) return (s.state & SYM_EXTERNAL) ? "REF      " : "UNDF     ";
  if (s.flags & F_REAL) {
    Real magnitude = s.real;
    magnitude.sign = 0;
    std::string column(1, s.real.sign ? '-' : ' ');
    column += real_format("%2.1e", magnitude);
    column += ' ';
    return column;
  }
  std::string column;
  append_hex(column, s.value, 4);
  column += "    ";
  column += section_mark(s);
  return column;
}

// A definition that pass 2 rejects before it looks the name up (".set"
// without an operand, defined all the same in pass 1) leaves no record:
// the column stays empty.
std::string definition_column(const Symbol& s, const Places& p) {
  if (!(s.state & SYM_DEFINED) || !p.definition) return "        ";
  std::string column = "  ";
  column += p.definition->file_letter;
  append_decimal(column, p.definition->line, 4);
  column += ' ';
  return column;
}

void write_column_header(Assembler& as) {
  listing_write(as, COLUMN_HEADER);
  as.listing.lines_on_page += 2;
}

// The room asked for is one line, and one more per nine references after
// the first ((n - 1) / 9 truncates, so no reference counts as one). An
// entry takes a line per four references, so a long one may run past the
// page end.
void check_page(Assembler& as, size_t references, bool headers) {
  int n = static_cast<int>(references);
  if (as.listing.lines_on_page >= as.listing.page_length - (n - 1) / 9 - 1) {
    new_page(as);
    if (headers) write_column_header(as);
  }
}

// An entry of a large table is put together without a format string per
// field. A name is shown up to a NUL byte, as printed text always was.
void print_entry(Assembler& as, const Symbol& s, const Places& p) {
  std::string entry;
  append_left_aligned(entry, s.name.c_str(), 32);
  entry += ' ';
  entry += value_column(s);
  entry += definition_column(s, p);
  for (size_t i = 0; i < p.references.size(); ++i) {
    if (i > 0 && i % REFERENCES_PER_LINE == 0) {
      entry += '\n';
      entry.append(REFERENCE_INDENT, ' ');
      ++as.listing.lines_on_page;
    }
    const Xref& r = *p.references[i];
    entry += ' ';
    entry += r.file_letter;
    append_decimal(entry, r.line, 4);
    entry += ' ';
  }
  entry += "\n";
  ++as.listing.lines_on_page;
  listing_write(as, entry);
}

/// A symbol and the first eight characters of its name as one number, most
/// significant first and padded with 0, which orders like the names
/// themselves: most comparisons of a large table then read no name.
struct SortKey {
  uint64_t head;
  const Symbol* symbol;
};

uint64_t name_head(const std::string& name) {
  uint64_t head = 0;
  for (size_t i = 0; i < 8; ++i) head = head << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return head;
}

}  // namespace

std::vector<const Symbol*> cross_reference_symbols(const SymbolState& st) {
  std::vector<SortKey> keys;
  st.symbol_table.for_each_in_chain_order([](const Symbol& s) { return s.state != SYM_PREDEFINED; },
                                          [&](const Symbol& s) { keys.push_back({name_head(s.name), &s}); });
  std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
    // std::string compares characters as unsigned codes, a prefix first.
    return a.head != b.head ? a.head < b.head : a.symbol->name < b.symbol->name;
  });
  std::vector<const Symbol*> list;
  list.reserve(keys.size());
  for (const SortKey& k : keys) list.push_back(k.symbol);
  return list;
}

void print_cross_reference(Assembler& as) {
  if (!as.files.listing_stream) return;
  std::vector<const Symbol*> symbols = cross_reference_symbols(as.symbols);
  if (symbols.empty()) return;
  // Under -b the one header is already written, under --s there is none:
  // an empty line then parts the table from the summary.
  bool headers = !as.options.single_page_header && !as.options.no_page_headers;
  new_page(as);
  if (!headers) listing_write(as, "\n");
  write_column_header(as);
  Places places;
  for (const Symbol* s : symbols) {
    collect_places(*s, places);
    check_page(as, places.references.size(), headers);
    print_entry(as, *s, places);
  }
}
