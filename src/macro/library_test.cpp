#include "macro/library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "asm_fixture.h"

namespace {

// One archive member: a 60-byte header (name padded to 16, size in its
// 10-character field) and the data, padded to an even length.
std::string member(const std::string& name, const std::string& data) {
  char header[61];
  std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0", "644",
                data.size());
  std::string out(header, 60);
  out += data;
  if (data.size() % 2) out += '\n';
  return out;
}

std::string archive(const std::vector<std::string>& members) {
  std::string out = "!<arch>\n";
  for (const std::string& m : members) out += m;
  return out;
}

const std::string MAC1 = "; a comment first\r\n\r\nMAC1 .macro a,b\r\n .byte a,b\r\n!.byte 9\r\n .endm\r\n";

TEST(Library, MembersAndNames) {
  struct Case {
    const char* what;
    std::string lib;
    const char* source;
    const char* bytes;
    std::vector<std::string> messages;
  } cases[] = {
      {"slash-terminated name", archive({member("mac1.asm/", MAC1)}), " .mlib lib.a\n MAC1 1,2\n", "01 02", {}},
      // Without a slash the name runs to byte 15.
      {"fifteen-character name",
       archive({member("ABCDEFGHIJK.ASM", "abcdefghijk .macro a\n .byte a\n .endm\n")}),
       " .mlib lib.a\n abcdefghijk 3\n", "03", {}},
      // Blanks before the end of the name are part of it: not ".ASM".
      {"blank-padded name", archive({member("mac1.asm", MAC1)}), " .mlib lib.a\n MAC1 1,2\n", "",
       {"2: INVALID OPCODE"}},
      {"other members skipped", archive({member("readme/", "text\n"), member("mac1.inc/", MAC1),
                                          member("mac1.asm/", MAC1)}),
       " .mlib lib.a\n MAC1 5,6\n", "05 06", {}},
      // An odd size is followed by one padding byte; the next header is after it.
      {"odd size", archive({member("a.asm/", "A .macro\n .byte 7\n .endm\n"), member("mac1.asm/", MAC1)}),
       " .mlib lib.a\n A\n MAC1 1,1\n", "07 01 01", {}},
      // Lines ending in LF alone are counted by the bytes they hold.
      {"LF-only lines", archive({member("mac1.asm/", "MAC1 .macro a\n .byte a\n .endm\n"),
                                 member("b.asm/", "B .macro\n .byte 8\n .endm\n")}),
       " .mlib lib.a\n MAC1 2\n B\n", "02 08", {}},
      // A library macro takes over an instruction name until pass 2 drops it.
      {"hides an instruction", archive({member("nop.asm/", "NOP .macro\n .byte 6\n .endm\n")}),
       " .mlib lib.a\n NOP\n", "06", {}},
      {"instruction first", archive({member("mac1.asm/", " NOP\nMAC1 .macro\n .endm\n")}),
       " .mlib lib.a\n MAC1\n", "", {"2: BAD MACRO LIBRARY FORMAT"}},
      {"label differs", archive({member("mac1.asm/", "MAC2 .macro\n .endm\n")}), " .mlib lib.a\n MAC1\n", "",
       {"2: BAD MACRO LIBRARY FORMAT"}},
      {"no header line", archive({member("mac1.asm/", "* nothing\n")}), " .mlib lib.a\n MAC1\n", "",
       {"2: BAD MACRO LIBRARY FORMAT"}},
      {"not an archive", "!<arc>\n", " .mlib lib.a\n", "", {"1: LIBRARY NOT IN ARCHIVE FORMAT"}},
      {"bad end mark", "!<arch>\n" + std::string(60, ' '), " .mlib lib.a\n", "", {"1: LIBRARY NOT IN ARCHIVE FORMAT"}},
      // A size that is negative or no number would move the reading
      // backwards onto the same header.
      {"negative size", [] {
         std::string a = archive({member("mac1.asm/", MAC1)});
         a.replace(8 + 48, 10, "-60       ");
         return a;
       }(),
       " .mlib lib.a\n", "", {"1: BAD MACRO LIBRARY FORMAT"}},
      {"size not a number", [] {
         std::string a = archive({member("mac1.asm/", MAC1)});
         a.replace(8 + 48, 10, "x         ");
         return a;
       }(),
       " .mlib lib.a\n", "", {"1: BAD MACRO LIBRARY FORMAT"}},
      {"truncated member", archive({member("mac1.asm/", MAC1)}).substr(0, 8 + 60 + 20), " .mlib lib.a\n MAC1\n",
       "", {"2: BAD MACRO LIBRARY FORMAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    f.host.files["lib.a"] = c.lib;
    f.assemble(c.source);
    EXPECT_EQ(c.bytes, f.section_hex(".text"));
    EXPECT_EQ(c.messages, f.messages_by_line());
  }
  AsmFixture missing;
  missing.assemble(" .mlib none.a\n");
  EXPECT_EQ(std::vector<std::string>{"1: CANNOT OPEN LIBRARY"}, missing.messages_by_line());
}

// A member that ends before its .endm still expands to its own lines only.
// The first case came from fuzzing: the definition made inside the
// expansion was stored after it in the temporary file, and with no .endm the
// expansion read on into that copy, defined it again, and never ended.
TEST(Library, MemberWithoutEndmEndsInItsOwnText) {
  struct Case {
    const char* what;
    std::string body;
    const char* bytes;
    std::vector<std::string> messages;
  } cases[] = {
      {"inner definition cut short", "M1 .macro A\n .byte 1\nM1 .macro A\n .byte 2\n", "01 02 ff",
       {"2: MISSING .ENDM DIRECTIVE"}},
      {"own .endm missing", "M1 .macro A\n .byte A\n", "04 05 ff", {"2: MISSING .ENDM DIRECTIVE"}},
      {"lines after the .endm", "M1 .macro A\n .byte A\n .endm\nX .macro\n", "04 05 ff", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsmFixture f;
    f.host.files["lib.a"] = archive({member("m1.asm/", c.body)});
    f.assemble(" .mlib lib.a\n M1 4\n M1 5\n .byte 0FFh\n");
    EXPECT_EQ(c.bytes, f.section_hex(".text"));
    EXPECT_EQ(c.messages, f.messages_by_line());
  }
}

TEST(Library, LoadedOnFirstCallOnly) {
  AsmFixture f;
  f.host.files["lib.a"] = archive({member("mac1.asm/", MAC1), member("unused.asm/", "garbage\n")});
  f.assemble(" .mlib lib.a\n MAC1 1,2\n MAC1 3,4\n");
  EXPECT_EQ("01 02 03 04", f.section_hex(".text"));
  // The temporary file holds MAC1 once, without its "!" line; the unused
  // member was never read.
  EXPECT_EQ("MAC1 .MACRO  a,b\r\n .byte a,b\r\n .endm\r\n", f.as->macro.temp_contents);
}

TEST(Library, CalledFromAnExpansion) {
  AsmFixture f;
  f.host.files["lib.a"] = archive({member("mac1.asm/", MAC1)});
  f.assemble(" .mlib lib.a\nOUT .macro\n .byte 7\n MAC1 1,2\n .byte 8\n .endm\n OUT\n");
  EXPECT_EQ("07 01 02 08", f.section_hex(".text"));
  EXPECT_TRUE(f.messages().empty());
}

// An archive made by the system's archiver.
TEST(Library, ArchiveFromTheArchiver) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tavasm-ar-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "mac1.asm") << "MAC1 .macro a\n .byte a\n .endm\n";
  std::ofstream(dir / "mac2.asm") << "* second\nMAC2 .macro\n .byte 3\n .endm\n";
  std::string command = "cd '" + dir.string() + "' && ar rc lib.a mac1.asm mac2.asm 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "no archiver";
  }
  std::ifstream in(dir / "lib.a", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  fs::remove_all(dir);
  AsmFixture f;
  f.host.files["lib.a"] = bytes.str();
  f.assemble(" .mlib \"lib.a\"\n MAC2\n MAC1 9\n");
  EXPECT_EQ("03 09", f.section_hex(".text"));
  EXPECT_TRUE(f.messages().empty());
}

}  // namespace
