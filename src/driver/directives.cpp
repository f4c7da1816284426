// The directive table. A directive's handlers live with the subsystem that
// owns it; this file only ties names, numbers, listing policies and
// variants to them.
#include "driver/directives.h"

#include "cond/blocks.h"
#include "driver/assembler.h"
#include "driver/statement.h"
#include "listing/diagnostics.h"
#include "listing/listing_directives.h"
#include "macro/library.h"
#include "macro/macros.h"
#include "output/tester.h"
#include "sections/data_directives.h"
#include "sections/section_directives.h"
#include "sections/structures.h"
#include "source/reader.h"
#include "source/subst.h"
#include "symbols/debug_directives.h"
#include "symbols/local_labels.h"
#include "symbols/symbol_directives.h"

namespace {

// Ties directive spellings to numbers, and numbers to handlers, listing policy and variant, all at
// compile time. Names and rows are separate lists that meet only through the number: a name gives
// the number, the number indexes the finished table, and the entry there holds one handler for
// each pass. build_table spreads the rows over the array, a static_assert then walks the names to
// prove that each leads to an entry with a listing policy, and two accessors lend the table and
// the names to other code. Nothing here changes at run time.
constexpr DirectiveName names[] = {
    {".ALIGN", DIR_ALIGN}, {".EVEN", DIR_EVEN}, {".SPACE", DIR_SPACE}, {".BYTE", DIR_BYTE}, {".WORD", DIR_WORD},
    {".INT", DIR_WORD}, {".LONG", DIR_LONG}, {".FIELD", DIR_FIELD}, {".FLOAT", DIR_FLOAT}, {".DOUBLE", DIR_DOUBLE},
    {".STRING", DIR_STRING}, {".TEXT", DIR_TEXT}, {".DATA", DIR_DATA}, {".SECT", DIR_SECT}, {".BSS", DIR_BSS},
    {".ASECT", DIR_ASECT}, {".LABEL", DIR_LABEL}, {".STRUCT", DIR_STRUCT}, {".ENDSTRUCT", DIR_ENDSTRUCT},
    {".TAG", DIR_TAG}, {".SET", DIR_SET}, {".EQU", DIR_SET}, {".GLOBL", DIR_GLOBAL}, {".GLOBAL", DIR_GLOBAL},
    {".REF", DIR_REF}, {".DEF", DIR_DEF}, {".COPY", DIR_COPY}, {".INCLUDE", DIR_INCLUDE}, {".OPTION", DIR_OPTION},
    {".MLIST", DIR_MLIST}, {".MNOLIST", DIR_MNOLIST}, {".FCLIST", DIR_FCLIST}, {".FCNOLIST", DIR_FCNOLIST},
    {".SSLIST", DIR_SSLIST}, {".SSNOLIST", DIR_SSNOLIST}, {".DRLIST", DIR_DRLIST}, {".DRNOLIST", DIR_DRNOLIST},
    {".LIST", DIR_LIST}, {".NOLIST", DIR_NOLIST}, {".PAGE", DIR_PAGE}, {".TITLE", DIR_TITLE}, {".LENGTH", DIR_LENGTH},
    {".WIDTH", DIR_WIDTH}, {".TAB", DIR_TAB}, {".END", DIR_END}, {".LINE", DIR_LINE}, {".FILE", DIR_FILE},
    {".ASG", DIR_ASG}, {"$ASG", DIR_ASG}, {".EVAL", DIR_EVAL}, {".SYM", DIR_SYM}, {".STAG", DIR_STAG},
    {".UTAG", DIR_UTAG}, {".ETAG", DIR_ETAG}, {".MEMBER", DIR_MEMBER}, {".EOS", DIR_EOS}, {".FUNC", DIR_FUNC},
    {".ENDFUNC", DIR_ENDFUNC}, {".BLOCK", DIR_BLOCK}, {".ENDBLOCK", DIR_ENDBLOCK}, {".IF", DIR_IF}, {"$IF", DIR_IF},
    {".ELSE", DIR_ELSE}, {"$ELSE", DIR_ELSE}, {".ELSEIF", DIR_ELSEIF}, {".ENDIF", DIR_ENDIF}, {"$ENDIF", DIR_ENDIF},
    {".LOOP", DIR_LOOP}, {"$LOOP", DIR_LOOP}, {".ENDLOOP", DIR_ENDLOOP}, {"$ENDLOOP", DIR_ENDLOOP},
    {".BREAK", DIR_BREAK}, {".MACRO", DIR_MACRO}, {"$MACRO", DIR_MACRO}, {".MLIB", DIR_MLIB}, {".ENDM", DIR_ENDM},
    {"$ENDM", DIR_ENDM}, {".VAR", DIR_VAR}, {"$VAR", DIR_VAR}, {".MEXIT", DIR_MEXIT}, {".EMSG", DIR_EMSG},
    {".WMSG", DIR_WMSG}, {".MMSG", DIR_MMSG}, {".USECT", DIR_USECT}, {".NEWBLOCK", DIR_NEWBLOCK},
    {".SETSYM", DIR_SETSYM}, {".SETSECT", DIR_SETSECT}, {".GLOBREG", DIR_GLOBREG}, {".SBLOCK", DIR_SBLOCK},
    {".TEST", DIR_TEST},
};

// Rows may stand in any order, since the number and not the position picks the slot: .ELSEIF, 63,
// stands before .ELSE, 62. Two rows with the same number would compile, and the later one would
// replace the earlier without notice.
struct DirectiveRow {
  // Aliases share a row, so .WORD and .INT need one between them. The number becomes an array
  // index and has to stay below DIRECTIVE_COUNT; DIR_TEST, 91, takes the last of the 92 slots.
  DirectiveNumber number;
  // A handler fits either slot, as directive_nothing shows, so a pair written in the order of the
  // passes would compile and run each in the wrong pass. Both may be null, as for .LONG and
  // .ASECT, so a caller has to test the pointer before calling through it. The variant lets
  // directives share handlers: .BYTE, .WORD and .STRING differ only in that value. It has a
  // meaning only to the handlers of its own row.
  DirectiveEntry entry;  ///< pass 2, pass 1, listing policy, variant
};

// A line of the directive-listing family is listed under .drlist, the
// block directives of conditionals under .fclist; .var needs .drlist even
// under .option A; .list and .nolist are listed under .option A only,
// .page and .title not at all.
constexpr DirectiveRow rows[] = {
    {DIR_ALIGN, {directive_align, directive_align, LISTED_AS_SOURCE}},
    {DIR_EVEN, {directive_even, directive_even, LISTED_AS_SOURCE}},
    {DIR_SPACE, {directive_space, directive_space, LISTED_AS_SOURCE}},
    {DIR_BYTE, {directive_data_list_pass2, directive_data_list_pass1, LISTED_AS_SOURCE, LIST_BYTE}},
    {DIR_WORD, {directive_data_list_pass2, directive_data_list_pass1, LISTED_AS_SOURCE, LIST_WORD}},
    {DIR_LONG, {nullptr, nullptr, LISTED_AS_SOURCE}},
    {DIR_FIELD, {directive_field, directive_field, LISTED_AS_SOURCE}},
    {DIR_FLOAT, {directive_real_pass2, directive_real_pass1, LISTED_AS_SOURCE, TARGET_FORMAT_FLOAT}},
    {DIR_DOUBLE, {directive_real_pass2, directive_real_pass1, LISTED_AS_SOURCE, TARGET_FORMAT_DOUBLE}},
    {DIR_STRING, {directive_data_list_pass2, directive_data_list_pass1, LISTED_AS_SOURCE, LIST_STRING}},
    {DIR_TEXT, {directive_text, directive_text, LISTED_AS_SOURCE}},
    {DIR_DATA, {directive_data, directive_data, LISTED_AS_SOURCE}},
    {DIR_SECT, {directive_sect, directive_sect, LISTED_AS_SOURCE}},
    {DIR_BSS, {directive_bss, directive_bss, LISTED_AS_SOURCE}},
    {DIR_ASECT, {nullptr, nullptr, LISTED_AS_SOURCE}},
    {DIR_LABEL, {directive_label_pass2, directive_label_pass1, LISTED_AS_SOURCE}},
    {DIR_STRUCT, {directive_struct, directive_struct, LISTED_AS_SOURCE}},
    {DIR_ENDSTRUCT, {directive_endstruct, directive_nothing, LISTED_AS_SOURCE}},
    {DIR_TAG, {directive_tag, directive_tag, LISTED_AS_SOURCE}},
    {DIR_SET, {directive_set_pass2, directive_set_pass1, LISTED_AS_SOURCE}},
    {DIR_GLOBAL, {directive_global_pass2, directive_global_pass1, LISTED_AS_SOURCE, GLOBAL_EITHER}},
    {DIR_REF, {directive_global_pass2, directive_global_pass1, LISTED_AS_SOURCE, GLOBAL_REF}},
    {DIR_DEF, {directive_global_pass2, directive_global_pass1, LISTED_AS_SOURCE, GLOBAL_DEF}},
    {DIR_COPY, {directive_copy, directive_copy, LISTED_AS_SOURCE, COPY_LISTED}},
    {DIR_INCLUDE, {directive_copy, directive_copy, LISTED_AS_SOURCE, COPY_UNLISTED}},
    {DIR_OPTION, {directive_option, directive_option, LISTED_AS_SOURCE}},
    {DIR_MLIST, {directive_listing_flag, directive_nothing, LISTED_AS_DIRECTIVE, SWITCH_MLIST}},
    {DIR_MNOLIST, {directive_listing_flag, directive_nothing, LISTED_AS_DIRECTIVE, SWITCH_MNOLIST}},
    {DIR_FCLIST, {directive_listing_flag, directive_nothing, LISTED_AS_DIRECTIVE, SWITCH_FCLIST}},
    {DIR_FCNOLIST, {directive_listing_flag, directive_nothing, LISTED_AS_DIRECTIVE, SWITCH_FCNOLIST}},
    {DIR_SSLIST, {directive_listing_flag, directive_nothing, LISTED_AS_DIRECTIVE, SWITCH_SSLIST}},
    {DIR_SSNOLIST, {directive_listing_flag, directive_nothing, LISTED_AS_DIRECTIVE, SWITCH_SSNOLIST}},
    {DIR_DRLIST, {directive_listing_flag, directive_nothing, LISTED_AS_DIRECTIVE, SWITCH_DRLIST}},
    {DIR_DRNOLIST, {directive_listing_flag, directive_nothing, LISTED_AS_DIRECTIVE, SWITCH_DRNOLIST}},
    {DIR_LIST, {directive_list, directive_nothing, LISTED_UNDER_OPTION_A}},
    {DIR_NOLIST, {directive_nolist, directive_nothing, LISTED_UNDER_OPTION_A}},
    {DIR_PAGE, {directive_page, directive_nothing, LISTED_NEVER}},
    {DIR_TITLE, {directive_title, directive_nothing, LISTED_NEVER}},
    {DIR_LENGTH, {directive_length, directive_nothing, LISTED_AS_DIRECTIVE}},
    {DIR_WIDTH, {directive_width, directive_nothing, LISTED_AS_DIRECTIVE}},
    {DIR_TAB, {directive_tab, directive_nothing, LISTED_AS_DIRECTIVE}},
    {DIR_END, {directive_end_pass2, directive_end_pass1, LISTED_AS_SOURCE}},
    {DIR_LINE, {directive_line, directive_nothing, LISTED_AS_SOURCE}},
    {DIR_FILE, {directive_file_pass2, directive_file_pass1, LISTED_AS_SOURCE}},
    {DIR_SYM, {directive_sym, directive_nothing, LISTED_AS_SOURCE, DEBUG_SYM}},
    {DIR_STAG, {directive_debug_tag, directive_debug_tag, LISTED_AS_SOURCE, DEBUG_STAG}},
    {DIR_UTAG, {directive_debug_tag, directive_debug_tag, LISTED_AS_SOURCE, DEBUG_UTAG}},
    {DIR_ETAG, {directive_debug_tag, directive_debug_tag, LISTED_AS_SOURCE, DEBUG_ETAG}},
    {DIR_MEMBER, {directive_sym, directive_nothing, LISTED_AS_SOURCE, DEBUG_MEMBER}},
    {DIR_EOS, {directive_eos, directive_eos, LISTED_AS_SOURCE}},
    {DIR_FUNC, {directive_debug_block, directive_nothing, LISTED_AS_SOURCE, DEBUG_FUNC}},
    {DIR_ENDFUNC, {directive_debug_block, directive_nothing, LISTED_AS_SOURCE, DEBUG_ENDFUNC}},
    {DIR_BLOCK, {directive_debug_block, directive_nothing, LISTED_AS_SOURCE, DEBUG_BLOCK}},
    {DIR_ENDBLOCK, {directive_debug_block, directive_nothing, LISTED_AS_SOURCE, DEBUG_ENDBLOCK}},
    {DIR_IF, {directive_if, directive_if, LISTED_AS_FALSE_COND}},
    {DIR_ELSEIF, {directive_else, directive_else, LISTED_AS_FALSE_COND, ELSE_IF}},
    {DIR_ELSE, {directive_else, directive_else, LISTED_AS_FALSE_COND, ELSE_PLAIN}},
    {DIR_ENDIF, {directive_endif, directive_endif, LISTED_AS_FALSE_COND}},
    {DIR_LOOP, {directive_loop, directive_loop, LISTED_AS_SOURCE}},
    {DIR_BREAK, {directive_break, directive_break, LISTED_AS_DIRECTIVE}},
    {DIR_ENDLOOP, {directive_endloop, directive_endloop, LISTED_AS_DIRECTIVE}},
    {DIR_MACRO, {directive_macro, directive_macro, LISTED_AS_SOURCE}},
    {DIR_ENDM, {directive_endm, directive_endm, LISTED_AS_SOURCE}},
    {DIR_MEXIT, {directive_mexit, directive_mexit, LISTED_AS_SOURCE}},
    {DIR_VAR, {directive_var, directive_var, LISTED_UNDER_DRLIST}},
    {DIR_MLIB, {directive_mlib, directive_mlib, LISTED_AS_SOURCE}},
    {DIR_EMSG, {directive_emsg, directive_nothing, LISTED_AS_DIRECTIVE, USER_ERROR}},
    {DIR_WMSG, {directive_emsg, directive_nothing, LISTED_AS_SOURCE, USER_WARNING}},
    {DIR_MMSG, {directive_emsg, directive_nothing, LISTED_AS_DIRECTIVE, USER_MESSAGE}},
    {DIR_USECT, {directive_usect, directive_usect, LISTED_AS_SOURCE}},
    {DIR_NEWBLOCK, {directive_nothing, directive_newblock_pass1, LISTED_AS_SOURCE}},
    {DIR_SETSYM, {directive_setsym, directive_setsym, LISTED_AS_SOURCE}},
    {DIR_SETSECT, {directive_setsect, directive_setsect, LISTED_AS_SOURCE}},
    {DIR_GLOBREG, {directive_global_pass2, directive_global_pass1, LISTED_AS_SOURCE, GLOBAL_REGISTER}},
    {DIR_SBLOCK, {directive_sblock_pass2, directive_nothing, LISTED_AS_SOURCE}},
    {DIR_TEST, {directive_test, directive_test, LISTED_AS_SOURCE}},
    {DIR_ASG, {directive_asg, directive_asg, LISTED_AS_DIRECTIVE}},
    {DIR_EVAL, {directive_eval, directive_eval, LISTED_AS_DIRECTIVE}},
};

// Turns the unordered rows into an array indexed by number, so that finding an entry at run time
// takes no search.
constexpr std::array<DirectiveEntry, DIRECTIVE_COUNT> build_table() {
  // The braces give a defined value to the numbers that no row fills, such as 0 (DIR_NONE), 1, 2,
  // 6 and 12.
  std::array<DirectiveEntry, DIRECTIVE_COUNT> t{};
  // The row of .ALIGN, for one, goes to t[3]. A number of 92 or more would index past the array,
  // which a constant expression may not do, so it would stop the build.
  for (const DirectiveRow& row : rows) t[row.number] = row.entry;
  return t;
}

// Being constant data, it needs no start-up code, and static initialisers elsewhere can already
// read it.
constexpr std::array<DirectiveEntry, DIRECTIVE_COUNT> table = build_table();

// Walks the names and not the slots, since numbers without a name may stay empty. It catches a
// name added without a row, but not a row without a name, nor one with null handlers: .LONG passes
// because its policy is set.
constexpr bool every_name_has_a_listing_policy() {
  for (const DirectiveName& d : names) {
    // Works only as long as LISTING_UNSET is the policy an unfilled slot holds. Aliases read the
    // same slot again: .SET and .EQU both look at entry 24.
    if (table[d.number].listing == LISTING_UNSET) return false;
  }
  return true;
}
static_assert(every_name_has_a_listing_policy(), "the row of every named directive says how its line is listed");

}  // namespace

// Lends the table itself, which lives as long as the program, so the reference may be kept.
// Indexing with [] is not range-checked; the number has to be below DIRECTIVE_COUNT.
const std::array<DirectiveEntry, DIRECTIVE_COUNT>& directive_table() { return table; }

// A view of the array in the order written, which is not sorted by name, so a binary search would
// miss entries. Going back from a number can give several names: 24 has both .SET and .EQU.
std::span<const DirectiveName> directive_names() { return names; }


// Stands in for a pass in which a directive has no work, such as pass 1 of .LIST or pass 2 of
// .NEWBLOCK. As a real function it can be called like the others, and it keeps "nothing to do"
// apart from the null handlers of .LONG.
void directive_nothing(Assembler&, Statement&) {}
