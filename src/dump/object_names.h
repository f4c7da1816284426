// The names a dump gives to addresses and symbol-table indices: labels from
// the symbol table, sorted by address within each section, and the text of
// a relocated field as `symbol+offset`. In source form only the names the
// regenerated source defines are used, and every section gets a start label
// so that any address in it can be written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coff/reader.h"

struct Label {
  uint32_t address = 0;
  std::string name;
  bool global = false;      ///< exported: the source declares it .global
  bool load_label = false;  ///< defined by .label: relocations name it, not its section
};

struct ObjectNames {
  bool source_form = false;
  /// By section index: the labels in the section, sorted by address (ties in
  /// symbol-table order).
  std::vector<std::vector<Label>> labels;
  /// By section index: the labels that can name an address in the section
  /// (in it, and not .label symbols, which relocations name on their own).
  std::vector<std::vector<Label>> anchors;
  /// By section index: how an expression names the section's start (its
  /// start label in source form, else the section's name).
  std::vector<std::string> base;
};

ObjectNames name_object(const ObjectFile& file, bool source_form);

/// Whether `name` can stand in a source as a symbol: an identifier of at
/// most 32 characters that is no register name, local label or `$` name.
bool is_source_name(const std::string& name);

/// Whether a source can make relocation `r` again by naming its target: a
/// section, an external or a load label placed in a section's bytes, each
/// with a source name. A relocation to any other symbol would come back
/// naming the symbol's section, since the assembler relocates a defined
/// symbol against its section.
bool source_can_name(const ObjectFile& file, const ObjectRelocation& r);

/// The first of the anchors at exactly `address` in section `index`, or null.
const Label* label_at(const ObjectNames& names, size_t index, uint32_t address);

/// The expression for a field of `mask` (0xFF or 0xFFFF) bits holding
/// `value` with relocation `r` in section `own`: `symbol+offset`.
std::string relocated_value(const ObjectFile& file, const ObjectNames& names, size_t own,
                            const ObjectRelocation& r, uint32_t value, uint32_t mask);

/// A number as a source writes it: decimal below 10, else hexadecimal with
/// a leading 0 and the suffix h ("0F010h").
std::string source_number(uint32_t v);
/// `prefix` followed by `text` (built by appending, which the compiler's
/// overlap checks follow without false alarms).
std::string prefixed(const char* prefix, const std::string& text);
/// A signed offset to add to a name: "", "+4", "-2".
std::string signed_offset(int64_t offset);
