// Conditional and loop blocks.
#include "cond/blocks.h"

void begin_cond_pass(CondState& st) {
  st.cond_depth = -1;
  st.loop_depth = -1;
}
