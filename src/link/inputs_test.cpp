#include "link/inputs.h"

#include <gtest/gtest.h>

#include "link_fixture.h"

namespace {

// The global symbols an executable defines, in its table's order.
std::string globals(const ObjectFile& f) {
  std::string out;
  for (const ObjectSymbol& s : f.symbols) {
    if (s.sclass == C_EXT && s.name.rfind("__", 0) != 0) out += s.name + " ";
  }
  return out;
}

// A member is taken when it defines what is undefined at that point, and
// the archive is gone over again until a pass takes nothing: "a" needs
// "b", which stands before it, and "c" is never needed.
TEST(Inputs, ArchiveMembersTakenWhereNeeded) {
  LinkFixture f;
  f.add_module("main.obj", " .ref fa\n .text\nstart CALL #fa\n");
  std::string a = assemble_object(" .global fa\n .ref fb\n .text\nfa CALL #fb\n RET\n");
  std::string b = assemble_object(" .global fb\n .text\nfb RET\n");
  std::string c = assemble_object(" .global fc\n .text\nfc RET\n");
  f.host.files["lib.a"] = make_archive({{"b.obj", b}, {"c.obj", c}, {"a.obj", a}});
  ASSERT_EQ(0, f.link({"main.obj", "lib.a", "-Map", "a.map"})) << f.errors();
  EXPECT_EQ("fa fb ", globals(f.object()));  // b taken on the second pass
  EXPECT_NE(std::string::npos, f.file("a.map").find("lib.a(a.obj)(.text)"));
  EXPECT_EQ(std::string::npos, f.file("a.map").find("lib.a(c.obj)"));

  // An archive before the object that needs it is searched where it stands.
  LinkFixture late;
  late.host.files = f.host.files;
  EXPECT_EQ(1, late.link({"lib.a", "main.obj"}));
  EXPECT_EQ("tavlink: error: main.obj:(.text+0x2): undefined reference to 'fa'\n", late.errors());
}

// Archives that need each other resolve only inside a group, which is
// searched over and over until no member is added.
TEST(Inputs, GroupsSearchTheirArchivesUntilNothingIsAdded) {
  LinkFixture f;
  f.add_module("main.obj", " .ref fa\n .text\nstart CALL #fa\n");
  f.host.files["liba.a"] = make_archive({{"a.obj", assemble_object(" .global fa\n .ref fb\n .text\nfa CALL #fb\n")},
                                         {"c.obj", assemble_object(" .global fc\n .text\nfc RET\n")}});
  f.host.files["libb.a"] = make_archive({{"b.obj", assemble_object(" .global fb\n .ref fc\n .text\nfb CALL #fc\n")}});
  EXPECT_EQ(1, f.link({"main.obj", "liba.a", "libb.a"}));
  EXPECT_EQ("tavlink: error: libb.a(b.obj):(.text+0x2): undefined reference to 'fc'\n", f.errors());

  f.host.error_output.clear();
  ASSERT_EQ(0, f.link({"main.obj", "--start-group", "liba.a", "libb.a", "--end-group"})) << f.errors();
  EXPECT_EQ("fa fb fc ", globals(f.object()));
}

// -lNAME is libNAME.a along the -L directories, in order.
TEST(Inputs, LibrariesAlongTheSearchPath) {
  LinkFixture f;
  f.add_module("main.obj", " .ref fa\n .text\nstart CALL #fa\n");
  f.host.files["first/libu.a"] = make_archive({{"a.obj", assemble_object(" .global fa\n .text\nfa RET\n")}});
  f.host.files["second/libu.a"] = make_archive({{"a.obj", assemble_object(" .global fa\n .text\n NOP\nfa RET\n")}});
  ASSERT_EQ(0, f.link({"main.obj", "-lu", "-L", "first", "-Lsecond"})) << f.errors();
  EXPECT_EQ("B0 12 04 C0 30 41", hex(find_section(f.object(), ".text")->data));
  EXPECT_EQ(1, f.link({"main.obj", "-lnone", "-Lfirst"}));
  EXPECT_EQ("tavlink: error: cannot find -lnone (libnone.a in the -L directories)\n", f.errors());
}

// Each input is checked as it is read, and its faults name it: the file,
// the member of an archive.
TEST(Inputs, BadInputsAreNamed) {
  std::string object = assemble_object(" .text\n NOP\n");
  std::string executable_flags = object;
  executable_flags[18] = 0x23;  // f_flags of an executable
  std::string cut = object.substr(0, 30);
  std::string no_data = object;
  for (int i = 0; i < 4; ++i) no_data[20 + 20 + i] = 0;  // .text's s_scnptr: its 2 bytes are nowhere
  std::string wild = object;
  wild[20 + 27] = 0x7F;  // .text's s_relptr far past the end ...
  wild[20 + 32] = 1;     // ... for one relocation entry
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"bad magic", std::string("\x34\x12", 2) + object.substr(2), "t.obj: bad magic 0x1234"},
      {"cut short", cut, "t.obj: 3 section headers at 0x14 run past the end of the file"},
      {"entries past the end", wild,
       "t.obj: section .text: 1 relocation entries at 0x7F000000 run past the end of the file"},
      {"an executable", executable_flags, "t.obj: is an executable, not an object file"},
      {"bytes missing", no_data, "t.obj: section .text: 2 bytes without raw data"},
      {"an archive member", make_archive({{"x.obj", "garbage!"}}), "t.obj(x.obj): bad magic 0x6167"},
      {"a broken archive", "!<arch>\nnot a header", "t.obj: member header at 8 truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkFixture f;
    f.host.files["t.obj"] = c.bytes;
    EXPECT_EQ(1, f.link({"t.obj"}));
    EXPECT_EQ(std::string("tavlink: error: ") + c.error + "\n", f.errors());
  }
}

}  // namespace
