// A linker script as records: memory regions, the commands of SECTIONS in
// order (assignments, output section descriptions, assertions), the entry.
// The parser fills them, the layout walks them; the built-in layout is a
// script too. Every item keeps where it was written, for the messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

/// A place in a script: file, line and column of a token, from 1.
struct ScriptPlace {
  std::string file;
  uint32_t line = 0, column = 0;
  bool operator==(const ScriptPlace&) const = default;
};

/// "FILE:LINE:COL".
std::string describe_place(const ScriptPlace& place);

enum ExprNodeKind : uint8_t {
  NODE_NUMBER,
  NODE_SYMBOL,
  NODE_DOT,
  NODE_UNARY,
  NODE_BINARY,
  NODE_CONDITIONAL,
  NODE_CALL
};

/// The operators of expressions; the parser's table gives each its token and priority.
enum ExprOperator : uint8_t {
  SOP_NONE,
  SOP_MUL,
  SOP_DIV,
  SOP_MOD,
  SOP_ADD,
  SOP_SUB,
  SOP_SHL,
  SOP_SHR,
  SOP_LT,
  SOP_LE,
  SOP_GT,
  SOP_GE,
  SOP_EQ,
  SOP_NE,
  SOP_BITAND,
  SOP_BITXOR,
  SOP_BITOR,
  SOP_AND,
  SOP_OR,
  SOP_NEG,
  SOP_NOT,
  SOP_COMPLEMENT,
  SOP_PLUS
};

/// The built-in functions of expressions; expression.cpp's table gives each its name and operands.
enum ExprFunction : uint8_t {
  FN_ADDR,
  FN_LOADADDR,
  FN_SIZEOF,
  FN_ORIGIN,
  FN_LENGTH,
  FN_ALIGN,
  FN_DEFINED,
  FN_ABSOLUTE,
  FN_MIN,
  FN_MAX
};

struct Expr {
  ExprNodeKind kind = NODE_NUMBER;
  int64_t number = 0;
  std::string name;  ///< a symbol, or a function's section, region or symbol operand
  ExprOperator op = SOP_NONE;
  ExprFunction function = FN_ADDR;
  std::vector<std::unique_ptr<Expr>> operands;
  ScriptPlace place;
  uint32_t depth = 1;  ///< levels of the tree from here down
};
using ExprPtr = std::unique_ptr<Expr>;

/// "=", "+=" and the other compound forms: the operator applied, SOP_NONE for "=".
struct Assignment {
  std::string name;  ///< "." for the location counter
  ExprOperator op = SOP_NONE;
  ExprPtr value;
  bool provide = false;  ///< PROVIDE: only when referenced and defined nowhere else
  ScriptPlace place;
};

struct Assertion {
  ExprPtr condition;
  std::string message;
  ScriptPlace place;
};

/// FILEPAT(SECPAT ...): the input sections it takes. Patterns use * ? [...].
struct InputPattern {
  std::string file;                   ///< matched against the path as given, the base name, or "lib.a:m.obj"
  std::vector<std::string> sections;  ///< empty: every section of the matching files
  bool keep = false;                  ///< KEEP: never collected by --gc-sections
  bool relocatable_only = false;      ///< the built-in layout leaves fixed sections to themselves
  ScriptPlace place;
};

/// BYTE(e) or SHORT(e): data of its own in the output section.
struct DataItem {
  uint8_t width = 1;
  ExprPtr value;
  ScriptPlace place;
};

/// FILL(e): the pattern of gaps from here on.
struct FillItem {
  ExprPtr value;
  ScriptPlace place;
};

using OutputCommand = std::variant<Assignment, InputPattern, DataItem, FillItem, Assertion>;

struct OutputDescription {
  std::string name;
  ScriptPlace place;
  ExprPtr address;  ///< the run address, when given
  bool noload = false;
  ExprPtr load_address;  ///< AT(e)
  ExprPtr align;         ///< ALIGN(n) after the colon
  std::vector<OutputCommand> commands;
  std::string region, load_region;  ///< > REGION, AT> REGION
  ScriptPlace region_place, load_region_place;
  ExprPtr fill;  ///< =FILL
  bool discard() const { return name == "/DISCARD/"; }
};

using SectionsCommand = std::variant<Assignment, OutputDescription, Assertion>;

struct MemoryRegion {
  std::string name;
  std::string attributes;  ///< as written between the parentheses: "rx", "rwx", "!w"
  ExprPtr origin, length;
  ScriptPlace place;
};

struct Script {
  std::vector<MemoryRegion> regions;
  /// The commands of every SECTIONS, and the assignments and assertions
  /// outside it, in the order written.
  std::vector<SectionsCommand> commands;
  std::string entry;  ///< ENTRY(sym)
  ScriptPlace entry_place;
  std::vector<std::string> files;  ///< the script and every file it included, in the order read
};

/// Whether a region's attributes let it be written: "w" before any "!".
bool region_is_writable(const MemoryRegion& region);
