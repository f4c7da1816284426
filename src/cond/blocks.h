// The block stack of conditional (.if) and loop (.loop) blocks: the depths
// that the copy directives, the listing and the end of a pass look at.
#pragma once

struct CondState {
  int cond_depth = -1;  ///< innermost open block, -1 when none
  int loop_depth = -1;  ///< innermost open loop, -1 when none
};

/// No block is open when a pass starts.
void begin_cond_pass(CondState& st);
