// The layout without -T: a script like any other, parsed from the text
// below, whose patterns take relocatable sections only, so that fixed ones
// (sections with an origin) stay at their addresses as output sections of
// their own. Named initialized sections follow .text in ROM as orphans, in
// the order they first appear; uninitialized ones (.usect) follow .bss.
#pragma once

#include "link/diagnostics.h"
#include "link/script.h"

/// The text of the built-in layout.
const char* default_layout_text();

/// The built-in layout, parsed, its patterns marked to leave fixed sections out.
Script default_layout(LinkDiagnostics& diag);
