/*
 * Reads the files and libraries of a link in command order and collects the objects that take part
 * in it. Objects named directly are added at once; archive members are added only when they define
 * a name still undefined at that moment. Each object added enters its globals in the symbol table,
 * which in turn decides which members are wanted next. A fault is reported and remembered while
 * loading goes on, so one run can report several.
 */
#include "link/inputs.h"

#include <memory>
#include <optional>
#include <set>

#include "base/format.h"
#include "base/host.h"
#include "base/paths.h"
#include "coff/reader.h"
#include "coff/relocation.h"
#include "link/archive.h"

namespace {

// What the reader does not check and the linker relies on: an initialized
// section holds its bytes, every relocation's field lies in them, and
// every symbol's section exists.
bool check_for_link(const ObjectFile& f, std::string& error) {
  if (f.flags & F_EXEC) {
    error = "is an executable, not an object file";
    return false;
  }
  for (const ObjectSection& s : f.sections) {
    if (!(s.flags & SECTION_FLAG_BSS) && s.data.size() != s.size) {
      error = strprintf("section %s: %u bytes without raw data", s.name.c_str(), s.size);
      return false;
    }
    for (const ObjectRelocation& r : s.relocs) {
      // Done in 64 bits so that adding the width cannot wrap. If the address lies below the
      // section the difference is meaningless, which the first test below catches. With a size of
      // 8 and a width of 2, offset 6 passes and 7 fails.
      uint64_t offset = uint64_t{r.vaddr} - s.vaddr;
      uint64_t width = relocation_kind(r.type)->width;
      if (r.vaddr < s.vaddr || offset + width > s.size || (s.flags & SECTION_FLAG_BSS)) {
        error = strprintf("section %s: relocation at 0x%X lies outside its data", s.name.c_str(), r.vaddr);
        return false;
      }
    }
  }
  for (const ObjectSymbol& s : f.symbols) {
    // Section numbers count from 1, so a number equal to the section count is still good; 0 and
    // below name no section.
    if (s.scnum > 0 && static_cast<size_t>(s.scnum) > f.sections.size()) {
      error = strprintf("symbol %s names section %d of %zu", s.name.c_str(), s.scnum, f.sections.size());
      return false;
    }
  }
  return true;
}

// The state of one load. The references belong to the caller, and symbols and inputs are filled as
// items are processed, even when a fault has already cleared ok.
struct Loader {
  const LinkOptions& options;
  Host& host;
  SymbolTable& symbols;
  LinkInputs& inputs;
  LinkDiagnostics& diag;
  bool ok = true;

  /// An archive's members, read and checked, with the names each defines.
  struct Member {
    std::string name;
    ObjectFile file;
    std::vector<std::string> defines;
    bool taken = false;
  };
  struct Archive {
    std::string path;
    std::vector<Member> members;
  };

  std::optional<std::string> read(const std::string& path) {
    std::optional<std::string> bytes = host.read_file(path);
    if (!bytes) {
      diag.error(path, "cannot open the file");
      ok = false;
      return std::nullopt;
    }
    // Archives are listed too, whether or not a member is taken, but a file that could not be
    // opened is not.
    inputs.files_read.push_back(path);
    return bytes;
  }

  void add_object(InputObject object) {
    // The index the object will have once it is appended below. Its symbols are entered before
    // that, so define() gets the object itself and not a place in the list.
    auto index = static_cast<uint32_t>(inputs.objects.size());
    const ObjectFile& f = object.file;
    for (uint32_t k = 0; k < f.symbols.size(); ++k) {
      const ObjectSymbol& s = f.symbols[k];
      if (refers_to_global(s)) {
        symbols.get(s.name).referenced = true;
      } else if (defines_global(s)) {
        define(symbols.get(s.name), index, k, object);
      }
    }
    inputs.objects.push_back(std::move(object));
  }

  // The first definition of a name stays. Later ones from another object are reported, as are
  // those of a name already set by --defsym or the script.
  void define(LinkSymbol& sym, uint32_t index, uint32_t k, const InputObject& object) {
    const ObjectSymbol& s = object.file.symbols[k];
    if (sym.origin == ORIGIN_NONE) {
      sym.origin = ORIGIN_OBJECT;
      sym.object = index;
      sym.entry = k;
      return;
    }
    if (sym.origin == ORIGIN_OBJECT && sym.object == index) return;  // twice in one object: the first counts
    std::string first =
        sym.origin == ORIGIN_DEFSYM ? "--defsym"
        : sym.origin == ORIGIN_SCRIPT
            ? "the linker script"
            : symbol_place(inputs.objects[sym.object], inputs.objects[sym.object].file.symbols[sym.entry]);
    diag.error(symbol_place(object, s), "multiple definition of '" + s.name + "'; first defined in " + first);
    ok = false;
  }

  // With a group, an archive is only put aside until the group ends; without one it is searched on
  // the spot. Plain objects are added at once in both cases.
  void file(const std::string& path, std::vector<Archive>* group) {
    std::optional<std::string> bytes = read(path);
    if (!bytes) return;
    if (is_archive(*bytes)) {
      std::optional<Archive> a = archive(path, *bytes);
      if (!a) return;
      if (group) {
        group->push_back(std::move(*a));
      } else {
        search(*a);
      }
      return;
    }
    InputObject object{path, path, "", {}};
    if (!load_object(*bytes, path, object.file, diag)) {
      ok = false;
      return;
    }
    add_object(std::move(object));
  }

  std::optional<Archive> archive(const std::string& path, const std::string& bytes) {
    std::vector<ArchiveMember> members;
    std::string error;
    if (!read_archive(bytes, members, error)) {
      diag.error(path, error);
      ok = false;
      return std::nullopt;
    }
    Archive a{path, {}};
    for (const ArchiveMember& m : members) {
      Member member{m.name, {}, {}, false};
      // Every member is read and checked here, wanted or not, so a bad one fails the link even if
      // nothing needs it. The rest of the archive is still loaded.
      if (!load_object(std::string(m.bytes), path + "(" + m.name + ")", member.file, diag)) {
        ok = false;
        continue;
      }
      for (const ObjectSymbol& s : member.file.symbols) {
        if (defines_global(s)) member.defines.push_back(s.name);
      }
      a.members.push_back(std::move(member));
    }
    return a;
  }

  // One pass over the members; true when it took one.
  bool take_members(Archive& a) {
    bool took = false;
    for (Member& m : a.members) {
      if (m.taken) continue;
      bool wanted = false;
      // Asked afresh for each member, so one taken earlier in this pass can make a later one
      // wanted.
      for (const std::string& name : m.defines) wanted = wanted || symbols.is_undefined(name);
      if (!wanted) continue;
      m.taken = true;
      took = true;
      // The file is moved out of the member, which is why taken must be set and the member skipped
      // from then on.
      add_object({a.path + "(" + m.name + ")", a.path, m.name, std::move(m.file)});
    }
    return took;
  }

  void search(Archive& a) {
    // A member may need one that stands before it, so passes repeat until one takes nothing. Each
    // repeated pass has used up at least one member, so this ends.
    while (take_members(a)) {
    }
  }

  void search_group(std::vector<Archive>& group) {
    for (bool took = true; took;) {
      took = false;
      // take_members() stands on the left of || so that it runs for every archive, even when an
      // earlier one has already taken something.
      for (Archive& a : group) took = take_members(a) || took;
    }
  }

  // The first directory that has the file wins, so the order of -L matters.
  std::optional<std::string> find_library(const std::string& name) {
    std::string file = "lib" + name + ".a";
    for (const std::string& dir : options.library_dirs) {
      std::string path = join_path(dir, file);
      if (host.file_identity(path)) return path;
    }
    diag.error("", "cannot find -l" + name + " (" + file + " in the -L directories)");
    ok = false;
    return std::nullopt;
  }

  // Order counts: an archive outside a group serves only references seen before it. Inside a
  // group, archives wait for the end marker and are then searched together, so they may refer to
  // each other in any order.
  void run() {
    std::vector<Archive> group;
    bool in_group = false;
    for (const InputItem& item : options.inputs) {
      switch (item.kind) {
        case INPUT_GROUP_START:
          in_group = true;
          group.clear();
          break;
        case INPUT_GROUP_END:
          search_group(group);
          in_group = false;
          break;
        case INPUT_FILE: file(item.name, in_group ? &group : nullptr); break;
        case INPUT_LIBRARY:
          if (std::optional<std::string> path = find_library(item.name)) file(*path, in_group ? &group : nullptr);
          break;
      }
    }
  }
};

}  // namespace

bool load_object(const std::string& bytes, const std::string& name, ObjectFile& file, LinkDiagnostics& diag) {
  std::string error;
  if (bytes.size() >= 2) {
    // The low byte comes first: bytes 34 12 make 0x1234. Input of fewer than two bytes goes
    // straight to the reader.
    auto magic = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
    if (magic != COFF_MAGIC) {
      diag.error(name, strprintf("bad magic 0x%04X", magic));
      return false;
    }
  }
  // The checks run in this order and stop at the first failure, whose text is in error.
  // check_for_link() goes last, on a file that has been read in full.
  if (!read_object_file(bytes, file, error) || !check_object_file(file, error) || !check_for_link(file, error)) {
    diag.error(name, error);
    return false;
  }
  return true;
}

bool load_inputs(const LinkOptions& options, Host& host, SymbolTable& symbols, LinkInputs& inputs,
                 LinkDiagnostics& diag) {
  Loader loader{options, host, symbols, inputs, diag};
  loader.run();
  // Archives of which no member was taken also leave the list empty. After another fault this
  // message is held back, as that fault is already reported.
  if (inputs.objects.empty() && loader.ok) {
    diag.error("", "no input files");
    return false;
  }
  return loader.ok;
}

std::string symbol_place(const InputObject& object, const ObjectSymbol& s) {
  // Such a symbol has no section to index, so the object's name has to do.
  if (s.scnum <= 0) return object.name;
  const ObjectSection& sec = object.file.sections[static_cast<size_t>(s.scnum) - 1];
  // Gives the offset in the section: a value of 0x14 in a section at 0x10 is shown as offset 4.
  return section_place(object.name, sec.name, s.value - sec.vaddr);
}
