// The link's inputs: each object named on the command line, and each
// archive member taken, read and checked, in link order, with their
// symbols entered in the symbol table. An archive is searched where it
// stands: a member is taken when it defines a symbol that is undefined at
// that point, until a pass over the members takes none; the archives of a
// group are searched together, over and over, until none adds a member.
#pragma once

#include <string>
#include <vector>

#include "coff/object_file.h"
#include "link/command_line.h"
#include "link/diagnostics.h"
#include "link/symbols.h"

class Host;

struct InputObject {
  std::string name;    ///< as messages name it: "m1.obj", or "lib.a(m.obj)" for a member
  std::string path;    ///< the file read (the archive, for a member)
  std::string member;  ///< the member's name; empty for a file of its own
  ObjectFile file;
};

/// One section of one input object.
struct InputSectionId {
  uint32_t object = 0, section = 0;
  bool operator==(const InputSectionId&) const = default;
};

struct LinkInputs {
  std::vector<InputObject> objects;
  /// Every object file and archive read, once each in the order read.
  std::vector<std::string> files_read;
};

/// Reads and checks one object's bytes; false after the error, which names `name`.
bool load_object(const std::string& bytes, const std::string& name, ObjectFile& file, LinkDiagnostics& diag);

/// Reads every input of `options` in order into `inputs` and their symbols
/// into `symbols`, which holds the names the script and --defsym define
/// already, and those the link must have (the entry) as references. False
/// when an input could not be read or two objects define one symbol.
bool load_inputs(const LinkOptions& options, Host& host, SymbolTable& symbols, LinkInputs& inputs,
                 LinkDiagnostics& diag);

/// "OBJ:(SECTION+0xOFF)" for a symbol entry of an object: where it is defined.
std::string symbol_place(const InputObject& object, const ObjectSymbol& s);
