// The directive table. A directive's handlers live with the subsystem that
// owns it; this file only ties names and numbers to them.
#include "driver/directives.h"

#include "driver/assembler.h"
#include "driver/statement.h"
#include "listing/diagnostics.h"
#include "output/tester.h"
#include "sections/data_directives.h"
#include "sections/section_directives.h"
#include "source/reader.h"
#include "symbols/local_labels.h"
#include "symbols/symbol_directives.h"

namespace {

constexpr DirectiveName names[] = {
    {".ALIGN", 3},     {".EVEN", 4},      {".SPACE", 5},     {".BYTE", 7},      {".WORD", 8},
    {".INT", 8},       {".LONG", 9},      {".FIELD", 10},    {".FLOAT", 11},    {".DOUBLE", 13},
    {".STRING", 14},   {".TEXT", 15},     {".DATA", 16},     {".SECT", 17},     {".BSS", 18},
    {".ASECT", 19},    {".LABEL", 20},    {".STRUCT", 21},   {".ENDSTRUCT", 22}, {".TAG", 23},
    {".SET", 24},      {".EQU", 24},      {".GLOBL", 25},    {".GLOBAL", 25},   {".REF", 26},
    {".DEF", 27},      {".COPY", 28},     {".INCLUDE", 29},  {".OPTION", 30},   {".MLIST", 31},
    {".MNOLIST", 32},  {".FCLIST", 33},   {".FCNOLIST", 34}, {".SSLIST", 35},   {".SSNOLIST", 36},
    {".DRLIST", 37},   {".DRNOLIST", 38}, {".LIST", 39},     {".NOLIST", 40},   {".PAGE", 41},
    {".TITLE", 42},    {".LENGTH", 43},   {".WIDTH", 44},    {".TAB", 45},      {".END", 46},
    {".LINE", 47},     {".FILE", 48},     {".ASG", 49},      {"$ASG", 49},      {".EVAL", 50},
    {".SYM", 51},      {".STAG", 52},     {".UTAG", 53},     {".ETAG", 54},     {".MEMBER", 55},
    {".EOS", 56},      {".FUNC", 57},     {".ENDFUNC", 58},  {".BLOCK", 59},    {".ENDBLOCK", 60},
    {".IF", 61},       {"$IF", 61},       {".ELSE", 62},     {"$ELSE", 62},     {".ELSEIF", 63},
    {".ENDIF", 64},    {"$ENDIF", 64},    {".LOOP", 65},     {"$LOOP", 65},     {".ENDLOOP", 66},
    {"$ENDLOOP", 66},  {".BREAK", 67},    {".MACRO", 68},    {"$MACRO", 68},    {".MLIB", 69},
    {".ENDM", 70},     {"$ENDM", 70},     {".VAR", 71},      {"$VAR", 71},      {".MEXIT", 72},
    {".EMSG", 73},     {".WMSG", 74},     {".MMSG", 75},     {".USECT", 76},    {".NEWBLOCK", 79},
    {".SETSYM", 80},   {".SETSECT", 81},  {".GLOBREG", 84},  {".SBLOCK", 89},   {".TEST", 91},
};

std::array<DirectiveEntry, DIRECTIVE_COUNT> build_table() {
  std::array<DirectiveEntry, DIRECTIVE_COUNT> t{};
  auto both = [&](int number, DirectiveHandler h) { t[number] = {h, h}; };
  both(3, directive_align);
  both(4, directive_even);
  both(5, directive_space);
  for (int n : {7, 8, 14}) t[n] = {directive_data_list_pass2, directive_data_list_pass1};
  both(10, directive_field);
  for (int n : {11, 13}) t[n] = {directive_real_pass2, directive_real_pass1};
  both(15, directive_text);
  both(16, directive_data);
  both(17, directive_sect);
  both(18, directive_bss);
  t[20] = {directive_label_pass2, directive_label_pass1};
  t[24] = {directive_set_pass2, directive_set_pass1};
  for (int n : {25, 26, 27, 84}) t[n] = {directive_global_pass2, directive_global_pass1};
  both(28, directive_copy);
  both(29, directive_copy);
  both(30, directive_option);
  t[46] = {directive_end_pass2, directive_end_pass1};
  for (int n = 73; n <= 75; ++n) t[n] = {directive_emsg, directive_nothing};
  both(76, directive_usect);
  t[79] = {directive_nothing, directive_newblock_pass1};
  both(80, directive_setsym);
  both(81, directive_setsect);
  t[89] = {directive_sblock_pass2, directive_nothing};
  both(91, directive_test);
  return t;
}

const std::array<DirectiveEntry, DIRECTIVE_COUNT> table = build_table();

}  // namespace

const std::array<DirectiveEntry, DIRECTIVE_COUNT>& directive_table() { return table; }

std::span<const DirectiveName> directive_names() { return names; }

void enter_directives(SymbolState& st) {
  for (const DirectiveName& d : names) add_directive(st, d.name, d.number);
}

void directive_nothing(Assembler&) {}
