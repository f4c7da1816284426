// Structures. Until the structure directives exist no symbol has a member
// list, so a selection is empty: a tag's base and the member sum are 0.
#include "sections/structures.h"

MemberSelection select_members(Assembler&, const Symbol&) { return {}; }
