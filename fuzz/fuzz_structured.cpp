// Fuzz target: sources built from valid statements. The bytes are read as
// choices: which option set, then statement after statement, each picked
// from a dictionary of every directive and mnemonic in the tables (with
// operands from a pool) and of multi-line pieces: macros with arguments and
// locals, loops, conditionals, substitution symbols, structures, and copy
// files that copy each other. A choice may move writing on to the next
// copy file, so the main source and two copy files all get statements; a
// last part, when there is one, is what the second copy file holds once it
// has been read, so that pass 2 can read other text than pass 1.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "driver/directives.h"
#include "fake_host.h"
#include "isa/instruction_table.h"

namespace {

// Reads choices from the fuzzer's bytes; zero once they run out.
struct Choices {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  unsigned next() { return at < size ? data[at++] : 0; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[next() % v.size()]; }
};

const std::vector<std::string> operands = {
    "", "0", "1", "-1", "3", "255", "65535", "7FFFh", "10b", "'A'", "\"text\"", "\"\"", "L1", "L2", "L1+2",
    "L2-L1", "$", "$+4", ".text", "X", "S", ":S:", "SYM", "1,2,3", "L1,L2", "R4", "#5", "@R5+", "2(R6)",
    "&200h", "#L1", "1.5", "-2.25e3", "0,8", "16,L1", "S,\"xy\"", "\"a\",S", "$SYMLEN(S)", "$FIRSTCH(S,'a')",
    "$SYMCMP(S,\"ab\")", "(1<<4)|3", "L1/0", "1%0", "T", "T.F", "X,10", "\"sect\",8", "\"sect\"", "10,2",
    "name", "8,L1", "R15", "SR", "PC", "@SP", "2,\"ab\",3"};

const std::vector<std::string> labels = {"", "", "", "L1", "L2:", "X", "$1", "T", "F", "M1", "S"};

// Multi-line pieces whose lines must come together to mean much.
const std::vector<std::string> pieces = {
    "M1 .macro A,B\n .var V\n .asg A,V\n .word :A:,:B:\n .if $SYMLEN(V)\n .mexit\n .endif\n .byte B\n .endm\n",
    " M1 1,2\n", " M1 L1\n", " M1 \"q\",L2\n", " M1\n",
    "M2 .macro P\n M1 P,P\n .loop 2\n .byte P\n .endloop\n .endm\n", " M2 3\n", " M2 M2\n",
    "M3 .macro\n M3\n .endm\n", " M3\n",
    " .loop 3\n .word $\n .endloop\n", " .loop X\n .if X>2\n .break\n .endif\n .byte X\n .endloop\n",
    " .loop\n .break 1\n .endloop\n", " .loop 100000\n .endloop\n",
    " .if 1\n nop\n .elseif 2\n .else\n .endif\n", " .if L1\n .byte 1\n .else\n .byte 2\n .endif\n",
    " .if $SYMCMP(S,\"x\")=0\n .endif\n", " .endif\n", " .else\n", " .endloop\n", " .endm\n",
    " .asg \"abc\",S\n", " .asg S,S\n", " .eval X+1,X\n", " .eval 1,X\n", " .asg :S::S:,S\n",
    " .string \":S:\"\n", "SYM .set 4\n", "X .set X+1\n", "L1 .equ 10\n",
    "T .struct\nF .byte\nG .word 2\nH .tag T\n .endstruct\n", "U .tag T\n", " .word T.F,U.G\n",
    "T .struct 4\n .field 3\n .endstruct\n",
    " .copy a.inc\n", " .copy b.inc\n", " .include \"a.inc\"\n", " .copy nothing.inc\n", " .copy \":S:\"\n",
    " .copy t.tst\n", " .copy t.err\n", " .include t.lst\n", " .copy mac.tmp\n", " .mlib t.lst\n",
    " .copy t.d\n",
    " .mlib lib.a\n", " .option X\n", " .option B,L\n", " .option A,C,D,F,M,T,W\n", " .mlist\n", " .mnolist\n",
    " .sect \"s1\"\n", " .usect \"u\",4,2\n", " .bss b1,4\n", " .asect \"abs\",100h\n", " .text\n", " .data\n",
    " .newblock\n", "$1 nop\n", " jmp $1\n", " jmp L9\n", " .end\n", " .emsg \"e\"\n", " .wmsg \"w\"\n",
    " .mmsg \"m\"\n", " .func f\n .block\n .sym x,0,4,2\n .endblock\n .endfunc\n", " .def L1\n", " .ref L9\n",
    " .global L2\n", "\n", "; comment\n", "* star comment\n", " .title \"t :S:\"\n", " .length 10\n",
    " .width 80\n", " .page\n", " .test 1,2\n"};

// One statement: a dictionary piece, or a table name with a label and operands.
std::string statement(Choices& c, const std::vector<std::string>& names) {
  unsigned kind = c.next() % 3;
  if (kind == 0) return c.pick(pieces);
  std::string line = c.pick(labels);
  line += " " + c.pick(names);
  std::string op = c.pick(operands);
  if (!op.empty()) line += " " + op;
  if (c.next() % 4 == 0) line += "," + c.pick(operands);
  return line + "\n";
}

std::vector<std::string> table_names() {
  std::vector<std::string> names;
  for (const DirectiveName& d : directive_names()) names.push_back(d.name);
  for (const InstructionRow& r : instruction_rows()) {
    names.push_back(r.mnemonic);
    if (r.word_byte) {
      names.push_back(std::string(r.mnemonic) + ".B");
      names.push_back(std::string(r.mnemonic) + ".W");
    }
  }
  return names;
}

// Option letters switched on by the bits of the first choice.
std::vector<std::string> option_set(unsigned bits) {
  static const char* const letters[] = {"-c", "-s", "-g", "-a", "--s", "-b", "-dX=3", "-dS"};
  std::vector<std::string> args = {"tavasm", "t.asm", "t.obj", "t.lst", "t.rom", "t.tst", "t.err",
                                   "-xz",    "--t",   "--f",   "-tmac.tmp", "--deps", "t.d", "--diagnostics=gnu"};
  for (unsigned i = 0; i < 8; ++i)
    if (bits & (1u << i)) args.push_back(letters[i]);
  return args;
}

// A one-member macro library, so .mlib in the pieces finds M4.
std::string library() {
  std::string body = "M4 .macro A\n .word A\n .endm\n";
  char header[61];
  std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", "M4.asm/", "0", "0", "0", "644",
                body.size());
  std::string a = std::string("!<arch>\n") + header + body;
  if (body.size() & 1) a += '\n';
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> names = table_names();
  Choices c{data, size};
  std::vector<std::string> args = option_set(c.next());
  const char* const files[] = {"t.asm", "a.inc", "b.inc"};
  std::string text[4];
  size_t file = 0;
  for (int count = 0; !c.done() && count < 400; ++count) {
    if (c.next() % 16 == 0 && file < 3) {
      ++file;
      continue;
    }
    text[file] += statement(c, names);
  }
  FakeHost host;
  for (size_t i = 0; i < 3; ++i) host.files[files[i]] = text[i];
  if (!text[3].empty()) host.changes_after_read["b.inc"] = text[3];
  host.files["lib.a"] = library();
  run_bounded(args, host);
  return 0;
}
