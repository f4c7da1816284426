// The relocatable link (-r): one object of the same kind as tavasm's, from
// all the inputs. Relocatable sections of one name are merged, each piece
// at an even offset; fixed sections are copied as they are. Every
// relocation stays, pointing at the merged section or at the symbol, its
// field adjusted for where its piece went; references nothing defines stay
// references. A later link places the result like any object.
#pragma once

#include "coff/object_file.h"
#include "link/diagnostics.h"
#include "link/inputs.h"
#include "link/symbols.h"

/// False when a relocation names something the object cannot keep.
bool link_relocatable(const LinkInputs& inputs, const SymbolTable& symbols, ObjectFile& out, LinkDiagnostics& diag);
