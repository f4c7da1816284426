// The walks over the statements that link/matching plans, until the
// addresses settle; then the checks of the result.
#include "link/layout.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "base/format.h"
#include "coff/format.h"
#include "coff/reader.h"
#include "link/expression.h"

namespace {

// Turns planned script statements into run and load addresses for output sections, input sections
// and script symbols. lay_out gets the steps from plan_layout and builds a new Walker for each
// walk, which fills a WalkResult and reads forward references from the one before. Within a walk,
// place_output moves a counter through one section, place_input records where a piece lands and
// assign sets symbols, so statement order decides what is already known. Only the last walk's
// result and errors reach the LinkLayout that the check functions examine. enter_script_symbols
// comes before load_inputs, which expects those names in the table.
constexpr int MAX_WALKS = 8;
// The last address a byte may have, so a section of 2 bytes at 0xFFFE still fits.
constexpr int64_t ADDRESS_LIMIT = 0xFFFF;
/// Addresses the walk computes with stay within this of 0, so that no sum
/// of addresses and sizes can overflow; the checks report anything past
/// 0xFFFF in any case.
constexpr int64_t ADDRESS_BOUND = int64_t{1} << 32;

bool is_uninitialized(const ObjectSection& s) { return (s.flags & SECTION_FLAG_BSS) != 0; }

// Rounds up for negative values too: C++ gives -3 % 2 as -1, so the remainder is first made
// positive, and -3 becomes -2. With an alignment of 4, 5 becomes 8 and 8 stays. `alignment` must
// be above 0.
int64_t align_up(int64_t v, int64_t alignment) {
  int64_t rest = v % alignment;
  if (rest < 0) rest += alignment;
  return rest == 0 ? v : v + alignment - rest;
}

// The second number is the last byte, not the end: 0xc000 with size 0x10 prints as
// [0xc000-0xc00f].
std::string range_text(int64_t first, int64_t size) {
  return strprintf("[0x%04llx-0x%04llx]", static_cast<long long>(first), static_cast<long long>(first + size - 1));
}

/// What a walk found, for the forward references of the next.
struct WalkResult {
  std::map<std::string, int64_t> symbols;
  // These point into `outputs`, so they are entered only when the walk is over and that vector no
  // longer grows.
  std::map<std::string, const OutputSection*> sections;  ///< the first of each name
  std::vector<OutputSection> outputs;
  // Indexed by object, then by the section's index from 0, which is one less than a symbol's
  // scnum.
  std::vector<std::vector<Placement>> placement;
  std::vector<ScriptSymbol> script_symbols;
  std::vector<RegionInfo> regions;
  // Each walk keeps its own errors, because an early walk may complain about values that are still
  // guesses.
  LinkDiagnostics diag;

  // The numbers that must agree between two walks for the layout to count as settled. Regions and
  // errors are not compared. Two snapshots of different length differ as well, since vector
  // comparison looks at the size.
  std::vector<int64_t> snapshot() const {
    std::vector<int64_t> v;
    for (const OutputSection& o : outputs) v.insert(v.end(), {o.vma, o.lma, o.size});
    for (const ScriptSymbol& s : script_symbols) v.push_back(s.value);
    for (const auto& object : placement) {
      for (const Placement& p : object) v.insert(v.end(), {p.vma, p.lma});
    }
    return v;
  }
};

/// One walk over the steps.
class Walker : public ExprContext {
 public:
  Walker(const std::vector<LayoutStep>& steps, const Script& script, const LinkInputs& inputs,
         const SymbolTable& symbols, const LayoutOptions& options, const std::set<std::string>& script_names,
         const std::set<std::string>& active_provides, const WalkResult* previous, WalkResult& out)
      : steps_(steps),
        script_(script),
        inputs_(inputs),
        symbols_(symbols),
        options_(options),
        script_names_(script_names),
        active_provides_(active_provides),
        previous_(previous),
        out_(out) {
    // One entry for each section of each object, made before the walk starts, so that place_input
    // and object_symbol can index without checking.
    out_.placement.resize(inputs.objects.size());
    placed_.resize(inputs.objects.size());
    for (size_t i = 0; i < inputs.objects.size(); ++i) {
      out_.placement[i].assign(inputs.objects[i].file.sections.size(), Placement{});
      placed_[i].assign(inputs.objects[i].file.sections.size(), false);
    }
  }

  void walk();

  // ExprContext
  std::optional<int64_t> symbol_value(const Expr& at) override;
  std::optional<int64_t> location_counter(const Expr& at) override;
  bool is_defined(const std::string& name) override;
  std::optional<int64_t> section_value(const Expr& at) override;
  std::optional<int64_t> region_value(const Expr& at) override;
  void error(const ScriptPlace& place, std::string text) override { out_.diag.error(describe_place(place), text); }

 private:
  // Evaluates the MEMORY expressions afresh in each walk, as they may read symbols that a later
  // statement assigns.
  void regions();
  void assign(const Assignment& a, bool from_defsym);
  void assert_true(const Assertion& a);
  void place_output(const LayoutStep& step);
  void place_input(InputSectionId id, OutputSection& o, bool& start_free);
  void move_dot(int64_t to, OutputSection& o);
  /// `v`, or 0 after the error when it lies too far out to compute with.
  int64_t bounded(int64_t v, const ScriptPlace& place);
  int find_region(const std::string& name, const ScriptPlace& place);
  std::optional<int64_t> object_symbol(const LinkSymbol& sym);

  const std::vector<LayoutStep>& steps_;
  const Script& script_;
  const LinkInputs& inputs_;
  const SymbolTable& symbols_;
  const LayoutOptions& options_;
  const std::set<std::string>& script_names_;
  const std::set<std::string>& active_provides_;
  // Null in the first walk, where forward references read as 0.
  const WalkResult* previous_;
  WalkResult& out_;
  // True once this walk has given the section an address; until then its entry in out_.placement
  // means nothing.
  std::vector<std::vector<bool>> placed_;
  std::map<std::string, size_t> symbol_order_;  ///< each script symbol's place in out_.script_symbols
  // The next free address of each region, with the same index as out_.regions. Sections that run
  // in a region and sections that are only loaded there advance the same counter.
  std::vector<int64_t> region_next_;
  int64_t dot_ = 0;                   ///< the location counter outside output sections
  OutputSection* current_ = nullptr;  ///< the output section being filled
  // The counter inside current_. It is an address, not an offset from the section's start.
  int64_t section_dot_ = 0;
  // The 16-bit pattern for gaps. move_dot copies it into each gap, so a change affects only the
  // gaps made after it.
  uint16_t fill_ = 0;
};

// An address such as 0x10000 passes here and is left to check_address_space; only values more than
// 2^32 from 0 are refused.
int64_t Walker::bounded(int64_t v, const ScriptPlace& place) {
  if (v >= -ADDRESS_BOUND && v <= ADDRESS_BOUND) return v;
  error(place, strprintf("address 0x%llx is out of range", static_cast<unsigned long long>(v)));
  return 0;
}

void Walker::regions() {
  out_.regions.clear();
  region_next_.clear();
  for (const MemoryRegion& r : script_.regions) {
    // A region whose origin or length cannot be evaluated is still entered, with 0 for that value,
    // so indexes keep matching the script's order. Regions are added one by one, so an expression
    // can use ORIGIN or LENGTH of a region declared before it.
    RegionInfo info{r.name, r.attributes, 0, 0};
    if (std::optional<int64_t> v = evaluate(*r.origin, *this)) info.origin = bounded(*v, r.origin->place);
    if (std::optional<int64_t> v = evaluate(*r.length, *this)) info.length = bounded(*v, r.length->place);
    if (info.length < 0) {
      error(r.length->place, "region '" + r.name + "' has a negative length");
      info.length = 0;
    }
    out_.regions.push_back(info);
    region_next_.push_back(info.origin);
  }
}

int Walker::find_region(const std::string& name, const ScriptPlace& place) {
  for (size_t i = 0; i < out_.regions.size(); ++i) {
    if (out_.regions[i].name == name) return static_cast<int>(i);
  }
  error(place, "unknown memory region '" + name + "'");
  // The caller stores -1 as \"no region\" and goes on, so one unknown name does not stop the walk.
  return -1;
}

// Picks which walk's placement to use. A section already placed in this walk gives its new
// address; one not yet placed gives the last walk's, which becomes right once the walks agree.
std::optional<int64_t> Walker::object_symbol(const LinkSymbol& sym) {
  const InputObject& object = inputs_.objects[sym.object];
  const ObjectSymbol& s = object.file.symbols[sym.entry];
  if (s.scnum > 0 && !placed_[sym.object][static_cast<size_t>(s.scnum) - 1]) {
    // Not reached yet in this walk: what the last one found, or 0.
    if (!previous_) return 0;
    return entry_final_value(object, s, previous_->placement[sym.object]).value_or(0);
  }
  return entry_final_value(object, s, out_.placement[sym.object]);
}

std::optional<int64_t> Walker::symbol_value(const Expr& at) {
  // A value assigned in this walk comes first, so an expression sees the latest assignment above
  // it rather than the final one.
  auto it = out_.symbols.find(at.name);
  if (it != out_.symbols.end()) return it->second;
  const LinkSymbol* sym = symbols_.find(at.name);
  if (sym && sym->origin == ORIGIN_OBJECT) {
    std::optional<int64_t> v = object_symbol(*sym);
    if (!v) error(at.place, "symbol '" + at.name + "' is defined in a section that is not in the output");
    return v;
  }
  // Asked only after the lookups above fail: the name is known to be assigned by a statement this
  // walk has not reached. Any other name is an error, and nullopt makes the enclosing evaluation
  // fail.
  if (script_names_.count(at.name) || active_provides_.count(at.name)) {
    // Assigned further on: what the last walk found.
    if (previous_) {
      auto p = previous_->symbols.find(at.name);
      if (p != previous_->symbols.end()) return p->second;
    }
    return 0;
  }
  error(at.place, "undefined symbol '" + at.name + "' referenced in expression");
  return std::nullopt;
}

// An address in both cases: after 0x10 bytes of a section at 0x4400, '.' reads 0x4410, not 0x10.
std::optional<int64_t> Walker::location_counter(const Expr&) { return current_ ? section_dot_ : dot_; }

// A script symbol counts only once this walk has assigned it, unlike in symbol_value, where a
// later assignment is enough. The answer therefore depends on where in the script the question
// stands.
bool Walker::is_defined(const std::string& name) {
  if (out_.symbols.count(name)) return true;
  const LinkSymbol* sym = symbols_.find(name);
  return sym && sym->origin == ORIGIN_OBJECT;
}

std::optional<int64_t> Walker::section_value(const Expr& at) {
  const OutputSection* o = nullptr;
  // Searches in output order, so with two sections of one name the first is used, as `sections`
  // does for the previous walk.
  for (const OutputSection& s : out_.outputs) {
    if (s.name == at.name) {
      o = &s;
      break;
    }
  }
  if (!o && previous_) {
    auto it = previous_->sections.find(at.name);
    if (it != previous_->sections.end()) o = it->second;
  }
  if (!o) {
    // A section further on is 0 in the first walk; one no statement names is a fault.
    bool named = std::any_of(steps_.begin(), steps_.end(),
                             [&](const LayoutStep& s) { return s.description && s.description->name == at.name; });
    if (named) return 0;
    error(at.place, "unknown section '" + at.name + "'");
    return std::nullopt;
  }
  switch (at.function) {
    case FN_LOADADDR: return o->lma;
    case FN_SIZEOF: return o->size;
    default: return o->vma;
  }
}

std::optional<int64_t> Walker::region_value(const Expr& at) {
  for (const RegionInfo& r : out_.regions) {
    if (r.name == at.name) return at.function == FN_ORIGIN ? r.origin : r.length;
  }
  error(at.place, "unknown memory region '" + at.name + "'");
  return std::nullopt;
}

// Moves the counter forward and records the bytes skipped as a gap. Gaps hold an offset from the
// section's start, while map lines hold the address: from 0x4403 to 0x4404 in a section at 0x4400
// is a gap at offset 3, 1 byte long. Callers check that `to` is not below the counter; an equal
// `to` records nothing.
void Walker::move_dot(int64_t to, OutputSection& o) {
  if (to > section_dot_) {
    o.gaps.push_back({section_dot_ - o.vma, to - section_dot_, fill_});
    o.map.push_back({MAP_FILL, {}, "", section_dot_, to - section_dot_, fill_});
  }
  section_dot_ = to;
}

void Walker::assign(const Assignment& a, bool from_defsym) {
  // A PROVIDE that does not apply is skipped before its value is evaluated, so its expression
  // cannot raise errors.
  if (a.provide && !active_provides_.count(a.name)) return;
  std::optional<int64_t> v = evaluate(*a.value, *this);
  if (!v) return;
  int64_t value = *v;
  // A compound assignment is worked out as a binary expression over two plain numbers, so that
  // evaluate applies the same operator rules and reports the same errors as for a written-out one.
  // With '.' at 0x200, \". += 4\" reads the old 0x200, combines it with 4 and carries on as \". =
  // 0x204\".
  if (a.op != SOP_NONE) {
    Expr current;
    current.kind = a.name == "." ? NODE_DOT : NODE_SYMBOL;
    current.name = a.name;
    current.place = a.place;
    std::optional<int64_t> old = evaluate(current, *this);
    if (!old) return;
    Expr combined;
    combined.kind = NODE_BINARY;
    combined.op = a.op;
    combined.place = a.place;
    auto number = [](int64_t n) {
      auto e = std::make_unique<Expr>();
      e->number = n;
      return e;
    };
    combined.operands.push_back(number(*old));
    combined.operands.push_back(number(value));
    std::optional<int64_t> result = evaluate(combined, *this);
    if (!result) return;
    value = *result;
  }
  if (a.name == ".") {
    value = bounded(value, a.place);
    // Outside output sections the counter may move either way. Inside one it may not go back,
    // since the bytes below it are already laid out; after that error the counter stays where it
    // was.
    if (!current_) {
      dot_ = value;
      return;
    }
    if (value < section_dot_) {
      error(a.place, strprintf("'.' moved backwards from 0x%04llx to 0x%04llx", static_cast<long long>(section_dot_),
                               static_cast<long long>(value)));
      return;
    }
    move_dot(value, *current_);
    return;
  }
  auto [it, added] = out_.symbols.insert_or_assign(a.name, value);
  (void)it;
  // A name assigned twice keeps one entry, at the place of its first assignment and with the value
  // of its last.
  if (added) {
    symbol_order_[a.name] = out_.script_symbols.size();
    out_.script_symbols.push_back({a.name, value, from_defsym, a.place});
  } else {
    out_.script_symbols[symbol_order_[a.name]].value = value;
  }
  if (current_) current_->map.push_back({MAP_ASSIGNMENT, {}, a.name, section_dot_, 0, value});
}

void Walker::assert_true(const Assertion& a) {
  std::optional<int64_t> v = evaluate(*a.condition, *this);
  if (v && *v == 0) error(a.place, a.message);
}

void Walker::place_input(InputSectionId id, OutputSection& o, bool& start_free) {
  const ObjectSection& s = inputs_.objects[id.object].file.sections[id.section];
  Placement& p = out_.placement[id.object][id.section];
  if (is_fixed_section(s)) {
    int64_t at = s.paddr;
    // `start_free` holds only while the section has no address expression and nothing has been put
    // in it. For a section due at 0x4000 whose first piece is fixed at 0x4400, the start moves to
    // 0x4400 without a gap; with an explicit address of 0x4000, the same piece leaves a gap of
    // 0x400 bytes.
    if (start_free && o.inputs.empty() && section_dot_ == o.vma && at >= o.vma) {
      // The first piece of a section with no address of its own: the
      // section starts where the piece must be.
      o.vma = section_dot_ = at;
    }
    if (at < section_dot_) {
      out_.diag.error(section_place(inputs_.objects[id.object].name, s.name, 0),
                      strprintf("fixed section at 0x%04llx lies below the location counter 0x%04llx in '%s'",
                                static_cast<long long>(at), static_cast<long long>(section_dot_), o.name.c_str()));
      // It keeps its address all the same, and the counter stays: one
      // fault, not the overlaps and overflows that moving it would make.
      start_free = false;
      p.output = static_cast<int32_t>(out_.outputs.size() - 1);
      p.vma = at;
      placed_[id.object][id.section] = true;
      return;
    }
    move_dot(at, o);
  } else if (s.size != 0) {
    // Each piece at an even address; an empty one takes no room, nor a gap.
    move_dot(align_up(section_dot_, 2), o);
  }
  start_free = false;
  // The section being filled is the last one in out_.outputs, because place_output adds it before
  // it handles any command.
  p.output = static_cast<int32_t>(out_.outputs.size() - 1);
  p.vma = section_dot_;
  placed_[id.object][id.section] = true;
  o.inputs.push_back(id);
  o.map.push_back({MAP_INPUT, id, "", section_dot_, s.size, 0});
  // One input with data is enough to make the whole output section initialized; place_output turns
  // a section without any into a BSS section.
  if (!is_uninitialized(s)) o.initialized = true;
  o.flags |= s.flags & (SECTION_FLAG_TEXT | SECTION_FLAG_BLOCK);
  section_dot_ += s.size;
}

void Walker::place_output(const LayoutStep& step) {
  const OutputDescription& d = *step.description;
  // The inputs matched here get no placement, and neither the counter nor any region moves.
  if (d.discard()) return;
  OutputSection o;
  o.name = d.name;
  if (!d.region.empty()) o.region = find_region(d.region, d.region_place);
  if (!d.load_region.empty()) o.load_region = find_region(d.load_region, d.load_region_place);
  bool has_inputs = std::any_of(step.matched.begin(), step.matched.end(), [](const auto& l) { return !l.empty(); });
  // The start is the address expression if there is one, else the region's next free address, else
  // the counter. An address that fails to evaluate falls back to the counter.
  int64_t vma = dot_;
  if (d.address) {
    vma = bounded(evaluate(*d.address, *this).value_or(dot_), d.address->place);
  } else if (o.region >= 0) {
    vma = region_next_[static_cast<size_t>(o.region)];
  }
  // The alignment applies to an explicit address too. A bad value is reported and leaves the
  // address as it was, which also keeps align_up from dividing by 0.
  if (d.align) {
    std::optional<int64_t> n = evaluate(*d.align, *this);
    if (n && *n > 0 && *n <= ADDRESS_BOUND) vma = align_up(vma, *n);
    if (n && (*n <= 0 || *n > ADDRESS_BOUND)) error(d.align->place, "alignment must be positive and at most 2^32");
  }
  // Input pieces go to even addresses, so starting at an even one avoids a gap at the front. An
  // explicit address is kept as written.
  if (!d.address && has_inputs) vma = align_up(vma, 2);
  fill_ = 0;
  if (d.fill) fill_ = static_cast<uint16_t>(evaluate(*d.fill, *this).value_or(0));
  o.vma = vma;
  section_dot_ = vma;
  bool start_free = !d.address;
  out_.outputs.push_back(std::move(o));
  // Taken after the section is in the vector. It stays valid because nothing else is added to
  // out_.outputs until this section is finished.
  current_ = &out_.outputs.back();
  for (size_t c = 0; c < d.commands.size(); ++c) {
    const OutputCommand& command = d.commands[c];
    if (const auto* a = std::get_if<Assignment>(&command)) {
      assign(*a, false);
    } else if (std::get_if<InputPattern>(&command)) {
      // step.matched runs parallel to d.commands: entry c holds the input sections that pattern c
      // takes.
      for (InputSectionId id : step.matched[c]) place_input(id, *current_, start_free);
    } else if (const auto* item = std::get_if<DataItem>(&command)) {
      int64_t value = evaluate(*item->value, *this).value_or(0);
      // Signed and unsigned readings are both accepted: for a width of 1 the limit is 256, so -128
      // to 255 fits. A value outside is reported but still takes its room, so later addresses do
      // not shift.
      int64_t limit = int64_t{1} << (8 * item->width);
      if (value < -limit / 2 || value >= limit) {
        error(item->place, strprintf("%s value %lld does not fit in %u bytes", item->width == 1 ? "BYTE" : "SHORT",
                                     static_cast<long long>(value), item->width));
      }
      current_->data.push_back({section_dot_ - current_->vma, item->width, value});
      current_->map.push_back({MAP_DATA, {}, "", section_dot_, item->width, value});
      current_->initialized = true;
      start_free = false;
      // Data items are not aligned: a 2-byte item may stand at an odd address.
      section_dot_ += item->width;
    } else if (const auto* f = std::get_if<FillItem>(&command)) {
      fill_ = static_cast<uint16_t>(evaluate(*f->value, *this).value_or(0));
    } else if (const auto* a = std::get_if<Assertion>(&command)) {
      assert_true(*a);
    }
  }
  OutputSection& out = *current_;
  // Cleared before the load address is evaluated, so '.' there reads dot_, which still holds its
  // value from before this section. The size is set by then, so SIZEOF of this section already
  // works.
  current_ = nullptr;
  out.size = section_dot_ - out.vma;
  if (d.noload) out.initialized = false;
  // Without contents there are no bytes to fill, so the gaps are dropped; the size still includes
  // them. Of the flags gathered from the inputs, only BLOCK is kept.
  if (!out.initialized) {
    out.flags = static_cast<uint16_t>((out.flags & SECTION_FLAG_BLOCK) | SECTION_FLAG_BSS);
    out.gaps.clear();
  } else if (!(out.flags & SECTION_FLAG_TEXT)) {
    out.flags |= SECTION_FLAG_DATA;
  }
  if (out.region >= 0) region_next_[static_cast<size_t>(out.region)] = out.vma + out.size;
  out.lma = out.vma;
  if (d.load_address) {
    out.lma = bounded(evaluate(*d.load_address, *this).value_or(out.vma), d.load_address->place);
  } else if (out.load_region >= 0 && out.load_region != out.region) {
    // With the load region's next address at 0xC101, a section of 0x10 bytes is loaded at 0xC102
    // and the next address becomes 0xC112. An uninitialized section has no bytes to load and
    // leaves the counter alone.
    out.lma = align_up(region_next_[static_cast<size_t>(out.load_region)], 2);
    if (out.initialized) region_next_[static_cast<size_t>(out.load_region)] = out.lma + out.size;
  }
  // Each piece lies as far into the loaded image as into the running section. This waits until the
  // end because the load address is known only now.
  for (InputSectionId id : out.inputs) {
    Placement& p = out_.placement[id.object][id.section];
    p.lma = out.lma + (p.vma - out.vma);
  }
  // The counter follows the section even when a region chose its address, so a following section
  // without address or region starts right behind it.
  dot_ = out.vma + out.size;
}

void Walker::walk() {
  // Regions come first because sections take their addresses from them. --defsym symbols come
  // next, before the first statement; a region expression that uses one therefore reads the
  // previous walk's value.
  regions();
  if (options_.defsyms) {
    for (const Assignment& a : *options_.defsyms) assign(a, true);
  }
  for (const LayoutStep& step : steps_) {
    if (step.assignment) assign(*step.assignment, false);
    if (step.assertion) assert_true(*step.assertion);
    if (step.description) place_output(step);
  }
  for (const OutputSection& o : out_.outputs) out_.sections.emplace(o.name, &o);
}

// Regions, the address space and overlaps, on the final walk's sections.
void check_regions(const LinkLayout& layout, LinkDiagnostics& diag) {
  for (const OutputSection& o : layout.sections) {
    if (o.size == 0) continue;
    for (int index : {o.region, o.load_region}) {
      if (index < 0 || (index == o.load_region && (!o.initialized || o.load_region == o.region))) continue;
      const RegionInfo& r = layout.regions[static_cast<size_t>(index)];
      int64_t start = index == o.region ? o.vma : o.lma;
      int64_t end = start + o.size;
      // A start exactly at the region's end counts as overflow, not as lying outside: in a region
      // at 0x200 of length 0x800, a section of 4 bytes at 0xa00 is reported as overflowed by 4
      // bytes.
      if (start < r.origin || start > r.origin + r.length) {
        diag.error(
            "", strprintf("section '%s' %s lies outside region '%s' %s", o.name.c_str(),
                          range_text(start, o.size).c_str(), r.name.c_str(), range_text(r.origin, r.length).c_str()));
      } else if (end > r.origin + r.length) {
        diag.error("", strprintf("section '%s' will not fit in region '%s': overflowed by %lld bytes", o.name.c_str(),
                                 r.name.c_str(), static_cast<long long>(end - r.origin - r.length)));
      }
    }
  }
}

void check_address_space(const LinkLayout& layout, LinkDiagnostics& diag) {
  for (const OutputSection& o : layout.sections) {
    if (o.size == 0) continue;
    for (bool load : {false, true}) {
      // The load range is checked only where it exists and differs from the run range, so one
      // fault is not reported twice.
      if (load && (!o.initialized || o.lma == o.vma)) continue;
      int64_t start = load ? o.lma : o.vma;
      if (start >= 0 && start + o.size - 1 <= ADDRESS_LIMIT) continue;
      diag.error("", strprintf("section '%s' %s%s lies outside the address space [0x0000-0xffff]", o.name.c_str(),
                               load ? "loaded at " : "", range_text(start, o.size).c_str()));
    }
  }
}

void check_overlaps(const LinkLayout& layout, LinkDiagnostics& diag) {
  struct Range {
    const OutputSection* section;
    int64_t first, last;
  };
  // Run addresses are compared first, then load addresses, the latter without uninitialized
  // sections. The sort is stable, so sections with the same start are named in layout order.
  for (bool load : {false, true}) {
    std::vector<Range> ranges;
    for (const OutputSection& o : layout.sections) {
      if (o.size == 0 || (load && !o.initialized)) continue;
      int64_t first = load ? o.lma : o.vma;
      ranges.push_back({&o, first, first + o.size - 1});
    }
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    for (size_t i = 0; i < ranges.size(); ++i) {
      // Starts are in rising order, so the first one past the end of range i ends the search: no
      // later range can reach back into it.
      for (size_t j = i + 1; j < ranges.size() && ranges[j].first <= ranges[i].last; ++j) {
        const Range& a = ranges[i];
        const Range& b = ranges[j];
        // Sections loaded where they run overlap in both ranges alike: once is enough.
        if (load && a.section->lma == a.section->vma && b.section->lma == b.section->vma) continue;
        // The smaller end covers a range that lies wholly inside the other: for [0x0200-0x020f]
        // and [0x0208-0x020b] this gives 0x20b - 0x208 + 1 = 4 bytes.
        int64_t by = std::min(a.last, b.last) - b.first + 1;
        diag.error("", strprintf("section '%s' %s overlaps section '%s' %s by %lld bytes", a.section->name.c_str(),
                                 range_text(a.first, a.last - a.first + 1).c_str(), b.section->name.c_str(),
                                 range_text(b.first, b.last - b.first + 1).c_str(), static_cast<long long>(by)));
      }
    }
  }
}

// Names assigned by plain assignments, or by PROVIDE when `provides` is set, both between and
// inside output sections. '.' is the counter and is left out.
std::set<std::string> script_assigned_names(const Script& script, bool provides) {
  std::set<std::string> names;
  auto add = [&](const Assignment& a) {
    if (a.name != "." && a.provide == provides) names.insert(a.name);
  };
  for (const SectionsCommand& c : script.commands) {
    if (const auto* a = std::get_if<Assignment>(&c)) add(*a);
    if (const auto* d = std::get_if<OutputDescription>(&c)) {
      for (const OutputCommand& oc : d->commands) {
        if (const auto* a = std::get_if<Assignment>(&oc)) add(*a);
      }
    }
  }
  return names;
}

// Every symbol the script's expressions read.
std::set<std::string> script_references(const Script& script, const std::vector<Assignment>* defsyms) {
  // Used to decide which PROVIDEs apply. The expressions of all assignments count, even that of a
  // PROVIDE that is not applied itself.
  std::set<std::string> refs;
  auto add = [&refs](const Expr* e) {
    if (e) referenced_symbols(*e, refs);
  };
  for (const SectionsCommand& c : script.commands) {
    if (const auto* a = std::get_if<Assignment>(&c)) add(a->value.get());
    if (const auto* a = std::get_if<Assertion>(&c)) add(a->condition.get());
    if (const auto* d = std::get_if<OutputDescription>(&c)) {
      for (const Expr* e : {d->address.get(), d->load_address.get(), d->align.get(), d->fill.get()}) add(e);
      for (const OutputCommand& oc : d->commands) {
        if (const auto* a = std::get_if<Assignment>(&oc)) add(a->value.get());
        if (const auto* a = std::get_if<Assertion>(&oc)) add(a->condition.get());
        if (const auto* a = std::get_if<DataItem>(&oc)) add(a->value.get());
      }
    }
  }
  for (const MemoryRegion& r : script.regions) {
    add(r.origin.get());
    add(r.length.get());
  }
  if (defsyms) {
    for (const Assignment& a : *defsyms) add(a.value.get());
  }
  return refs;
}

}  // namespace

// --defsym names go in first and keep their origin when the script assigns the same name. PROVIDE
// names are left out: whether they apply depends on what the objects define and reference, so
// lay_out decides that later.
void enter_script_symbols(const Script& script, const std::vector<Assignment>& defsyms, SymbolTable& symbols) {
  for (const Assignment& a : defsyms) symbols.get(a.name).origin = ORIGIN_DEFSYM;
  for (const std::string& name : script_assigned_names(script, false)) {
    LinkSymbol& s = symbols.get(name);
    if (s.origin == ORIGIN_NONE) s.origin = ORIGIN_SCRIPT;
  }
}

// The symbol must be wanted by the symbol table or a script expression, and have no definition
// yet. A table entry with origin ORIGIN_NONE is only a reference and does not count as a
// definition.
bool provide_applies(const std::string& name, const SymbolTable& symbols, const std::set<std::string>& script_refs) {
  const LinkSymbol* s = symbols.find(name);
  bool defined = s && s->origin != ORIGIN_NONE;
  bool referenced = (s && s->referenced) || script_refs.count(name);
  return referenced && !defined;
}

// The symbol's offset within its section is added to where that section went: value 0x14 in a
// section with vaddr 0x10 is offset 4, so with the section at 0x4400 the result is 0x4404.
// Absolute symbols keep their value. Nullopt means there is no address: another scnum of 0 or
// below, or a section that was not placed.
std::optional<int64_t> entry_final_value(const InputObject& object, const ObjectSymbol& s,
                                         const std::vector<Placement>& placement) {
  if (s.scnum == SCN_ABSOLUTE) return s.value;
  if (s.scnum <= 0) return std::nullopt;
  auto k = static_cast<size_t>(s.scnum - 1);
  const Placement& p = placement[k];
  if (p.output < 0) return std::nullopt;
  int64_t offset = int64_t{s.value} - object.file.sections[k].vaddr;
  return (is_load_label(s) ? p.lma : p.vma) + offset;
}

// Works on a finished layout, so it needs neither the previous walk nor any fallback to 0. Nullopt
// means that neither an object nor an assignment carried out by the script gives the name a value.
std::optional<int64_t> symbol_final_value(const std::string& name, const SymbolTable& symbols, const LinkInputs& inputs,
                                          const LinkLayout& layout) {
  const LinkSymbol* sym = symbols.find(name);
  if (sym && sym->origin == ORIGIN_OBJECT) {
    const InputObject& object = inputs.objects[sym->object];
    return entry_final_value(object, object.file.symbols[sym->entry], layout.placement[sym->object]);
  }
  for (const ScriptSymbol& s : layout.symbols) {
    if (s.name == name) return s.value;
  }
  return std::nullopt;
}

bool lay_out(const Script& script, const LinkInputs& inputs, SymbolTable& symbols, const LayoutOptions& options,
             LinkLayout& layout, LinkDiagnostics& diag) {
  // Errors reported before this call do not make it fail; only new ones do, including those from
  // plan_layout.
  size_t errors_before = diag.errors;
  LayoutPlan plan = plan_layout(script, inputs, symbols, options, diag);
  const std::vector<LayoutStep>& steps = plan.steps;
  std::set<std::string> names = script_assigned_names(script, false);
  if (options.defsyms) {
    for (const Assignment& a : *options.defsyms) names.insert(a.name);
  }
  std::set<std::string> refs = script_references(script, options.defsyms);
  // Which PROVIDEs apply is settled once, before the first walk, so that the set of symbols cannot
  // change from walk to walk.
  std::set<std::string> provides;
  for (const std::string& name : script_assigned_names(script, true)) {
    if (provide_applies(name, symbols, refs)) provides.insert(name);
  }
  // At least two walks, so that a forward reference gets the first walk's
  // value; then until two walks agree.
  std::unique_ptr<WalkResult> previous;
  std::unique_ptr<WalkResult> current;
  int walks = 0;
  for (;;) {
    // Each result lives on the heap and only its pointer moves to `previous`, so the section
    // pointers it holds stay valid during the next walk.
    current = std::make_unique<WalkResult>();
    Walker(steps, script, inputs, symbols, options, names, provides, previous.get(), *current).walk();
    ++walks;
    bool settled = previous && previous->snapshot() == current->snapshot();
    if (settled || walks == MAX_WALKS) break;
    previous = std::move(current);
  }
  // True only when the limit was reached: after a settled walk both snapshots are equal. The last
  // walk's result is still used, so the checks below run on it.
  if (previous && previous->snapshot() != current->snapshot()) {
    diag.error("", strprintf("the layout does not settle after %d passes over the script", MAX_WALKS));
  }
  // Errors from earlier walks are dropped with their results, so a fault that came only from a
  // guessed address is not shown, and a lasting one is shown once.
  diag.append(current->diag);
  layout.regions = std::move(current->regions);
  layout.sections = std::move(current->outputs);
  layout.placement = std::move(current->placement);
  layout.symbols = std::move(current->script_symbols);
  // Sections the walk never reached (discarded ones) stay out, marked.
  const auto& kept = plan.kept;
  for (size_t o = 0; o < layout.placement.size(); ++o) {
    for (size_t s = 0; s < layout.placement[o].size(); ++s) {
      if (!kept[o][s]) layout.placement[o][s].discarded = true;
    }
  }
  check_regions(layout, diag);
  check_address_space(layout, diag);
  check_overlaps(layout, diag);
  return diag.errors == errors_before;
}
