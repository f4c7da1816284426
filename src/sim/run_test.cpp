/*
 * Assembles small programs on the fixture's host, runs tavsim on the resulting object and compares
 * the exit status, standard error and standard output with a table. Most tests are rows handed to
 * check_runs, which wraps each body with program(), assembles t.asm and adds t.obj to the row's
 * options. The programs report mostly by writing a result to the EXIT register at 01F4, so the
 * expected status is often a computed value. The last test loads its own source, because program()
 * would give it a reset vector.
 */
#include "sim/run.h"

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

// A program at F000 with its reset vector, assembled and run by tavsim.
struct RunCase {
  const char* what;
  const char* body;  ///< instructions after START
  // Options only; check_runs adds the object file at the end.
  std::vector<std::string> args;
  int status;
  const char* err;  ///< standard error, whole
  // Rows that leave this out still require standard output to be empty.
  const char* out = "";
};

// START stands on a line of its own, so the body's first instruction lies at F000. The body may
// end in another section, since the text after it opens its own. The word X makes 0200 and 0201
// bytes of the image, which matters once --ram moves RAM elsewhere.
std::string program(const std::string& body) {
  return "        .text   0F000h\nSTART\n" + body +
         "\n        .sect   \"ram\",0200h\nX       .word   0\n        .sect   \"vec\",0FFFEh\n        .word   START\n";
}

void check_runs(const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each row, so files, input position and output do not carry over.
    SimFixture f;
    f.as.host.stdin_text = "ab";
    f.as.host.files["t.asm"] = program(c.body);
    // A row that does not assemble ends check_runs, and the rows after it do not run.
    ASSERT_EQ(0, f.as.run({"t.asm", "-s"})) << f.as.console();
    // Drops what the assembler printed, so that it is not taken for the program's output.
    f.as.host.console.clear();
    std::vector<std::string> args = c.args;
    args.push_back("t.obj");
    EXPECT_EQ(c.status, f.run(args));
    EXPECT_EQ(c.err, f.err());
    EXPECT_EQ(c.out, f.out());
  }
}

TEST(SimRun, FaultsStopBeforeTheInstructionChangesAnything) {
  const std::vector<std::string> regs = {"--regs"};
  // The address reported is that of the faulting instruction. In the ROM row the first MOV takes
  // four bytes, so the fault is at F004, and R5 must read 0200, not 0202. A bad branch target
  // faults at the target, because the BR itself has completed. PUSH with SP at 0200 would store at
  // 01FE, below RAM, and CALL with SP 0 wraps to FFFE. Word 4035 at F0FE needs an immediate at
  // F100, which the image does not hold.
  check_runs({
      {"invalid instruction word", "        .word   0", {}, 103,
       "tavsim: fault at F000: invalid instruction word 0000\n"},
      {"odd word read", "        MOV     &0201h,R5", {}, 103, "tavsim: fault at F000: odd word address 0201\n"},
      {"odd word write", "        MOV     R5,&0201h", {}, 103, "tavsim: fault at F000: odd word address 0201\n"},
      {"read outside memory", "        MOV     &0A00h,R5", {}, 103,
       "tavsim: fault at F000: access outside memory at 0A00\n"},
      {"write to ROM, the increment undone", "        MOV     #0200h,R5\n        MOV     @R5+,&0F000h", regs, 103,
       "tavsim: fault at F004: write to ROM at F000\n"
       "regs: PC=F004 SP=0000 SR=0000 R3=0000 R4=0000 R5=0200 R6=0000 R7=0000 R8=0000 R9=0000 R10=0000 "
       "R11=0000 R12=0000 R13=0000 R14=0000 R15=0000\n"},
      {"fetch from an odd PC", "        BR      #0F001h", {}, 103, "tavsim: fault at F001: fetch from odd PC F001\n"},
      {"fetch from an unmapped PC", "        BR      #0C000h", {}, 103,
       "tavsim: fault at C000: fetch from unmapped PC C000\n"},
      {"stack overflow below RAM", "        MOV     #0200h,SP\n        PUSH    R5", {}, 103,
       "tavsim: fault at F004: stack overflow at 01FE\n"},
      {"call with the stack outside RAM", "        CALL    #START", {}, 103,
       "tavsim: fault at F000: stack overflow at FFFE\n"},
      {"an extension word outside memory", "        BR      #0F0FEh\n        .sect   \"end\",0F0FEh\n        .word   4035h",
       {}, 103, "tavsim: fault at F0FE: extension word outside memory after F0FE\n"},
      {"write-back to a constant", "        .word   1003h", {}, 103,
       "tavsim: fault at F000: instruction word 1003 writes back to a constant\n"},
      {"I/O page under --strict-io", "        MOV     &0100h,R5", {"--strict-io"}, 103,
       "tavsim: fault at F000: I/O access at 0100\n"},
      {"I/O page is plain memory otherwise", "        MOV     #5,&0100h\n        MOV     &0100h,&01F4h", {}, 5, ""},
  });
}

TEST(SimRun, ExitStatuses) {
  // The invalid word after EXIT 0 must not be reached. BIS sets IE and SLEEP together, and with no
  // request to wake it the machine halts at the next instruction, F004. In the limit row each JMP
  // takes 2 cycles, so 10 cycles are used up after five jumps, with PC at F002. The last two rows
  // fail before any instruction runs.
  check_runs({
      {"EXIT 0", "        MOV     #0,&01F4h\n        .word   0", {}, 0, ""},
      {"EXIT 99", "        MOV     #99,&01F4h", {}, 99, ""},
      {"EXIT above 99 is printed", "        MOV     #1234,&01F4h", {}, 100, "tavsim: exit value 1234\n"},
      {"EXIT by a byte write", "        MOV.B   #42,&01F4h", {}, 42, ""},
      {"JMP $ halts", "        JMP     $", {}, 101, "tavsim: halted at F000\n"},
      {"sleep with no request to come halts", "        BIS     #18h,SR", {}, 101, "tavsim: halted at F004\n"},
      {"the cycle limit", "LOOP    JMP     NEXT\nNEXT    JMP     LOOP", {"--max-cycles", "10"}, 102,
       "tavsim: cycle limit reached at F002\n"},
      {"a bad option", "        JMP     $", {"--bogus"}, 104,
       "tavsim: unknown option --bogus (tavsim --help lists the options)\n"},
      {"an unknown --entry symbol", "        JMP     $", {"--entry", "NOWHERE"}, 104,
       "tavsim: t.obj: no symbol NOWHERE for --entry\n"},
  });
}

TEST(SimRun, HostRegisters) {
  // Of 4148h only the low byte 48h, an H, is printed. The CYCLES row reads 1, the NOP's single
  // cycle, without the reading MOV's own. The latch row loops 30000 times at 3 cycles, about 90000
  // in all, so the high word is 1. The last row adds what PUTC and EXIT read as, and both must be
  // 0 for status 0.
  check_runs({
      {"PUTC puts the low byte on stdout", "        MOV     #4148h,&01F0h\n        MOV.B   #'i',&01F0h\n"
                                           "        MOV     #0,&01F4h", {}, 0, "", "Hi"},
      {"GETC reads stdin, then 0FFFFh", "        MOV     &01F2h,R4\n        MOV     &01F2h,R5\n"
                                        "        MOV     &01F2h,R6\n        MOV.B   &01F2h,R7\n        JMP     $", {"--regs"},
       101, "tavsim: halted at F010\nregs: PC=F010 SP=0000 SR=0000 R3=0000 R4=0061 R5=0062 R6=FFFF R7=00FF R8=0000 "
            "R9=0000 R10=0000 R11=0000 R12=0000 R13=0000 R14=0000 R15=0000\n"},
      {"CYCLES counts before the instruction", "        NOP\n        MOV     &01F6h,R4\n        MOV     &01F8h,R5\n"
                                              "        MOV     &01F0h,R6\n        MOV     R4,&01F4h", {}, 1, ""},
      {"CYCLES latches its high word", "        MOV     #30000,R4\nWAIT    DEC     R4\n        JNZ     WAIT\n"
                                         "        MOV     &01F6h,R6\n        MOV     &01F8h,&01F4h", {}, 1, ""},
      {"EXIT ends once the instruction completes", "        MOV     #7,&01F4h\n        .word   0", {}, 7, ""},
      {"writes to GETC and CYCLES are ignored", "        MOV     #5,&01F2h\n        MOV     &01F0h,R4\n"
                                                "        ADD     &01F4h,R4\n        MOV     R4,&01F4h", {}, 0, ""},
  });
}

TEST(SimRun, ResetVectorEntryAndRam) {
  // The first MOV is four bytes long, the constant 1 needing no extension word, so OTHER and F004
  // are the same place. In the dump 0102h appears as 02 01, and bytes from 0A00 on print as --
  // because they lie outside memory. The stats row counts only the NOP: the JMP that halts adds no
  // instruction and no cycles.
  check_runs({
      {"--entry takes a symbol", "        MOV     #1,&01F4h\nOTHER   MOV     #2,&01F4h", {"--entry", "OTHER"}, 2, ""},
      {"--entry takes an address", "        MOV     #1,&01F4h\n        MOV     #2,&01F4h", {"--entry", "0xF004"}, 2, ""},
      {"--ram replaces the default", "        MOV     #5,&0A00h\n        MOV     &0A00h,&01F4h", {"--ram", "0x0A00-0x0AFF"}, 5, ""},
      {"the default RAM is gone under --ram", "        MOV     #5,&0200h", {"--ram", "0x0A00-0x0AFF"}, 103,
       "tavsim: fault at F000: write to ROM at 0200\n"},  // the image's "ram" section is ROM now
      {"--dump", "        MOV     #0102h,&0200h\n        JMP     $", {"--dump", "0x01FE-0x0210", "--dump", "0x09FE-0x0A01"}, 101,
       "tavsim: halted at F006\nmem 01FE: 00 00 02 01 00 00 00 00 00 00 00 00 00 00 00 00\nmem 020E: 00 00 00\n"
       "mem 09FE: 00 00 -- --\n"},
      {"--stats", "        NOP\n        JMP     $", {"--stats"}, 101, "tavsim: halted at F002\nstats: 1 instructions, 1 cycles\n"},
  });
}

TEST(SimRun, Interrupts) {
  // Clears SLEEP in the stacked SR, since RETI would otherwise put the program back to sleep. R6
  // keeps the SR inside the handler, R7 the stacked one, and R4 counts the entries. The leading
  // newline ends the main program's last line.
  const char* handler =
      "\nHANDLER BIC     #10h,0(SP)\n        MOV     SR,R6\n        MOV     @SP,R7\n        INC     R4\n        RETI\n"
      "        .sect   \"ivec\",0FFF0h\n        .word   HANDLER";
  auto body = [&](const std::string& main) { return main + handler; };
  // 0148h sets V, bit 6 and IE; in the handler only bit 6 may remain, hence status 40h. The loop
  // waits for R4 to reach 2, so both requests must be taken.
  std::string b1 = body("        MOV     #0400h,SP\n        BIS     #0148h,SR\nLOOP    CMP     #2,R4\n"
                        "        JNE     LOOP\n        MOV     R6,&01F4h");
  // Eight instructions: two before sleep, five in the handler, one after. Time jumps to 1000, then
  // entry takes 6 cycles, the handler 14 and the last MOV 4, which makes 1024.
  std::string b2 = body("        MOV     #0400h,SP\n        BIS     #18h,SR\n        MOV     R4,&01F4h");
  std::string b3 = body("        MOV     #0400h,SP\n        MOV     #28h,SR\n        MOV     R7,&01F4h");
  // The rows keep bare pointers into b1, b2 and b3, so those strings must live until check_runs
  // returns. In the last row the outstanding request keeps JMP $ from counting as a halt, and it
  // spins until the limit.
  check_runs({
      {"taken at each request, SR cleared but bit 6", b1.c_str(), {"--irq", "0xFFF0@20", "--irq", "0xFFF0@50"}, 0x40, ""},
      {"sleep jumps to the request", b2.c_str(), {"--irq", "0xFFF0@1000", "--stats"}, 1,
       "stats: 8 instructions, 1024 cycles\n"},
      {"the pushed SR", b3.c_str(), {"--irq", "0xFFF0@0"}, 0x28, ""},
      {"not taken while interrupts are disabled", "        JMP     $+2\n        JMP     $", {"--irq", "0xFFF0@0", "--max-cycles", "100"}, 102,
       "tavsim: cycle limit reached at F002\n"},
  });
}

TEST(SimRun, NoResetVectorWithoutEntryIsALoadError) {
  SimFixture f;
  ASSERT_TRUE(f.load_source("        .text   0F000h\n        JMP     $\n")) << f.load_error;
  EXPECT_EQ(104, f.run({"t.obj"}));
  EXPECT_EQ("tavsim: t.obj: no reset vector at FFFE (give --entry)\n", f.err());
  f.as.host.error_output.clear();
  // The same object runs once it is told where to start, so the missing vector was the only
  // obstacle.
  EXPECT_EQ(101, f.run({"--entry", "0xF000", "t.obj"}));
}

}  // namespace
