// The symbolic debugging directives that a compiler emits to describe its
// variables, types, functions and blocks: .sym, .member, .stag/.utag/.etag,
// .eos, .func/.endfunc, .block/.endblock, .file and .line. Each builds an
// entry of the object symbol table, which coff/object_symbols completes and
// links by its class, or adds a line-number entry. None emits code or moves
// the location counter. Only the tag directives, .eos and .file act in
// pass 1; the rest have nothing to do there.
#pragma once

#include <cstdint>
#include <string_view>

#include "symbols/debug_tags.h"

struct Assembler;
struct Statement;

struct DebugState {
  bool in_structure = false;  ///< a tag's definition is open until its .eos
  bool file_seen = false;     ///< pass 1 met .file: pass 2 writes no file entry of its own
  TagTable tags;
};

/// Directive-row variants of the families that share a handler.
enum SymVariant : uint8_t { DEBUG_SYM = 0, DEBUG_MEMBER = 1 };
enum TagVariant : uint8_t { DEBUG_STAG = 0, DEBUG_UTAG = 1, DEBUG_ETAG = 2 };
enum BlockVariant : uint8_t { DEBUG_FUNC = 0, DEBUG_ENDFUNC = 1, DEBUG_BLOCK = 2, DEBUG_ENDBLOCK = 3 };

/// Pass 2 starts with no structure open, an empty object symbol table and
/// no tag indices known, and writes the file entry for the main source
/// unless pass 1 met a .file.
void begin_debug_pass(Assembler& as);

void directive_sym(Assembler& as, Statement& st);          ///< .sym and .member, pass 2
void directive_debug_tag(Assembler& as, Statement& st);    ///< .stag, .utag, .etag, both passes
void directive_eos(Assembler& as, Statement& st);          ///< both passes
void directive_debug_block(Assembler& as, Statement& st);  ///< .func, .endfunc, .block, .endblock, pass 2
void directive_file_pass1(Assembler& as, Statement& st);
void directive_file_pass2(Assembler& as, Statement& st);
void directive_line(Assembler& as, Statement& st);  ///< pass 2

/// Appends a file entry naming `path` without its directory straight to
/// the main list: its fields are fixed, so no class rule applies.
void write_file_entry(Assembler& as, std::string_view path);
