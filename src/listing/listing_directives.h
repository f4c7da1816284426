// The listing-control directives: .LIST/.NOLIST, .PAGE, .TITLE, .LENGTH,
// .WIDTH, .TAB and the on/off pairs of the macro, false-conditional,
// substitution and directive listings. They act in pass 2 only.
#pragma once

#include <cstdint>

struct Assembler;
struct Statement;

/// The directive-table variant of directive_listing_flag: which flag, on or off.
enum ListingSwitch : uint8_t {
  SWITCH_MLIST = 1,
  SWITCH_MNOLIST,
  SWITCH_FCLIST,
  SWITCH_FCNOLIST,
  SWITCH_SSLIST,
  SWITCH_SSNOLIST,
  SWITCH_DRLIST,
  SWITCH_DRNOLIST,
};

void directive_list(Assembler& as, Statement& st);
void directive_nolist(Assembler& as, Statement& st);
void directive_page(Assembler& as, Statement& st);
void directive_title(Assembler& as, Statement& st);
void directive_length(Assembler& as, Statement& st);
void directive_width(Assembler& as, Statement& st);
void directive_tab(Assembler& as, Statement& st);
/// .MLIST/.MNOLIST, .FCLIST/.FCNOLIST, .SSLIST/.SSNOLIST, .DRLIST/.DRNOLIST.
void directive_listing_flag(Assembler& as, Statement& st);

/// Reads the next token; when the statement goes on, "WARNING - TRAILING
/// OPERAND(S)" and the line is listed after all, as a source line.
void check_trailing_listed(Assembler& as, Statement& st);
