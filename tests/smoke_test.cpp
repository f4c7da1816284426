// Runs the built program on real files: argv, the operating-system host,
// the exit status, signals and runs at once in one directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "object_compare.h"

namespace fs = std::filesystem;

namespace {

class Smoke : public ::testing::Test {
 protected:
  // Each test works in a fresh directory under TMPDIR (temp_directory_path
  // reads it), or /tmp when it is not set.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tavasm_smoke_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  std::string read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  int run(const std::string& args) { return shell("'" TAVASM_PROGRAM "' " + args + " > out.txt 2>&1"); }
  /// Runs a shell command in the test directory; its exit status.
  int shell(const std::string& command) {
    std::string cmd = "cd '" + dir.string() + "' && " + command;
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  int run_dump(const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && '" TAVDUMP_PROGRAM "' " + args;
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string name = e.path().filename().string();
      if (name.rfind("mc", 0) == 0) out.push_back(name);
    }
    return out;
  }

  fs::path dir;
};

TEST_F(Smoke, CleanRunExitsZeroAndLeavesNoTemporaryFile) {
  write("prog.asm", "START\n .end\n");
  EXPECT_EQ(0, run("prog.asm -l"));
  EXPECT_NE(std::string::npos, read("out.txt").find(" Assembler run completed for prog.asm !"));
  EXPECT_NE(std::string::npos, read("prog.lst").find("PAGE    1"));
  EXPECT_TRUE(leftovers().empty());
  // Outputs made under a unique name (created for its owner alone) end with
  // the permissions of any new file, as out.txt, made by the shell, has.
  for (const char* output : {"prog.obj", "prog.lst"}) {
    SCOPED_TRACE(output);
    EXPECT_EQ(fs::status(dir / "out.txt").permissions(), fs::status(dir / output).permissions());
  }
}

// A run replaces the outputs of an earlier one; a directory that holds an
// output's name is left as it is, and the run says it could not write there.
TEST_F(Smoke, OutputsReplaceOlderFilesButNeverADirectory) {
  write("prog.asm", "START\n .end\n");
  write("prog.lst", "an older listing\n");
  write("prog.obj", "an older object\n");
  EXPECT_EQ(0, run("prog.asm -l"));
  EXPECT_NE(std::string::npos, read("prog.lst").find("PAGE    1"));
  EXPECT_EQ(std::string::npos, read("prog.obj").find("older"));

  fs::remove(dir / "prog.lst");
  fs::create_directory(dir / "prog.lst");
  run("prog.asm -l");
  EXPECT_TRUE(fs::is_directory(dir / "prog.lst"));
  EXPECT_NE(std::string::npos, read("out.txt").find("prog.lst"));
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    EXPECT_EQ(std::string::npos, name.find(".lst.")) << "temporary file left: " << name;
  }
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Smoke, ErrorsExitOneAndStillCleanUp) {
  write("bad.asm", " nonsense\n");
  EXPECT_EQ(1, run("bad --f"));
  EXPECT_NE(std::string::npos, read("bad.err").find("INVALID OPCODE"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Smoke, MissingSourceAndIncludeDirectory) {
  EXPECT_EQ(1, run("absent"));
  EXPECT_NE(std::string::npos, read("out.txt").find(">> cannot open source file : absent.asm"));

  fs::create_directory(dir / "inc");
  write("inc/defs", "FROM_INC\n");
  write("main.asm", " .copy defs\n");
  EXPECT_EQ(0, run("main -iinc"));
  EXPECT_EQ(1, run("main"));  // not found without the directory
}


TEST_F(Smoke, ParallelRunsWithLargeSectionsDoNotInterfere) {
  // Sections past 64000 bytes spill to scratch files; two runs in one
  // directory at once must not see each other's.
  std::string a = " .data\n", b = " .data\n";
  for (int i = 0; i < 40000; ++i) {
    a += " .word " + std::to_string(i & 0xFFFF) + "\n";
    b += " .word " + std::to_string((i * 7) & 0xFFFF) + "\n";
  }
  write("a.asm", a);
  write("b.asm", b);
  ASSERT_EQ(0, run("a.asm seq_a.obj --s -q"));
  ASSERT_EQ(0, run("b.asm seq_b.obj --s -q"));
  std::string cmd = "cd '" + dir.string() + "' && ('" TAVASM_PROGRAM "' a.asm par_a.obj --s -q & '" TAVASM_PROGRAM
                    "' b.asm par_b.obj --s -q & wait)";
  ASSERT_EQ(0, std::system(cmd.c_str()));
  EXPECT_EQ(read("seq_a.obj"), read("par_a.obj"));
  EXPECT_EQ(read("seq_b.obj"), read("par_b.obj"));
  EXPECT_GT(read("par_a.obj").size(), 80000u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"a.asm", "b.asm", "out.txt", "par_a.obj", "par_b.obj", "seq_a.obj",
                                      "seq_b.obj"}),
            names);
}

// Starts the program in `dir` with its output in out.txt, with SIGHUP
// ignored as nohup starts it when asked; returns its pid.
pid_t start_program(const fs::path& dir, const std::vector<std::string>& args, bool ignore_hangup = false) {
  pid_t pid = fork();
  if (pid == 0) {
    if (ignore_hangup) signal(SIGHUP, SIG_IGN);
    if (chdir(dir.c_str()) != 0) _exit(126);
    int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) _exit(126);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    std::string program = TAVASM_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status of `pid`, waiting at most `limit`; -1 (after killing it)
// when it runs longer, or when it ended by a signal.
int wait_bounded(pid_t pid, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The size of the first file in `dir` whose name starts with `prefix`, or
// -1 when there is none.
long long size_of_prefixed(const fs::path& dir, const std::string& prefix) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().filename().string().rfind(prefix, 0) != 0) continue;
    auto size = fs::file_size(e.path(), ec);
    return ec ? 0 : static_cast<long long>(size);
  }
  return -1;
}

// The macro file is made with the first definition: a run without macros
// makes none, so none can stay, even when a SIGKILL ends it.
TEST_F(Smoke, KeepsTheMacroFileOnlyWhenAsked) {
  write("k.asm", "");
  EXPECT_EQ(0, run("k --d"));
  EXPECT_TRUE(leftovers().empty());
  write("k.asm", "M .macro\n .word 1\n .endm\n M\n");
  EXPECT_EQ(0, run("k --d"));
  EXPECT_EQ(1u, leftovers().size());
  EXPECT_EQ(0, run("k"));
  EXPECT_EQ(1u, leftovers().size());

  // Killed by a signal no handler sees, once the run has begun (its error
  // file is there): a run without macros leaves nothing.
  // Far more than any build reads in the time before the kill.
  write("big.asm", " .loop 65535\n .loop 1000\n .word 1\n .endloop\n .endloop\n");
  for (const std::string& name : leftovers()) fs::remove(dir / name);
  pid_t pid = start_program(dir, {"big.asm", "--f", "-q"});
  ASSERT_GT(pid, 0);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!fs::exists(dir / "big.err") && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGKILL);
  EXPECT_EQ(-1, wait_bounded(pid, std::chrono::seconds(60)));  // killed, not finished
  EXPECT_TRUE(leftovers().empty());
}

// A signal in either pass ends the run with 128 plus its number and leaves
// neither the temporary macro file, nor an output under its temporary name,
// nor an object file or image (the older ones of an earlier run included).
// The signal is sent once the run has shown it is in the pass: in pass 1 the
// tester file fills and the listing is still empty; in pass 2 the listing fills.
// A hangup ignored from the start (nohup) stays ignored and the run completes.
TEST_F(Smoke, SignalsRemoveTemporaryAndUnfinishedFiles) {
  std::string source = "M .macro\n .word 1\n .endm\n .loop 512\n .loop 64\n M\n .endloop\n .test here\n .endloop\n";
  write("prog.asm", source + " .end\n");
  const std::vector<std::string> interrupted = {"out.txt", "prog.asm", "prog.err"};
  const std::vector<std::string> complete = {"out.txt",  "prog.asm", "prog.err", "prog.lst",
                                             "prog.obj", "prog.tst", "prog.txt"};
  struct Case {
    int signal_number;
    int pass;
    int status;
    bool ignored;
  } cases[] = {
      {SIGINT, 1, 130, false}, {SIGTERM, 1, 143, false}, {SIGHUP, 1, 129, false},
      {SIGINT, 2, 130, false}, {SIGTERM, 2, 143, false}, {SIGHUP, 2, 129, false},
      {SIGHUP, 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.signal_number) + " in pass " + std::to_string(c.pass) +
                 (c.ignored ? ", ignored" : ""));
    write("prog.obj", "an object of an earlier run");
    write("prog.txt", "an image of an earlier run");
    pid_t pid = start_program(dir, {"prog.asm", "-l", "--t", "-z", "--f", "-q"}, c.ignored);
    ASSERT_GT(pid, 0);
    auto ready = [&] {
      if (size_of_prefixed(dir, "mc") < 0) return false;
      long long listing = size_of_prefixed(dir, "prog.lst.");
      return c.pass == 1 ? size_of_prefixed(dir, "prog.tst.") > 0 && listing == 0 : listing > 0;
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!ready() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    bool reached = ready();
    kill(pid, c.signal_number);
    EXPECT_TRUE(reached) << "the run never reached the pass";
    EXPECT_EQ(c.status, wait_bounded(pid, std::chrono::seconds(60)));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(c.ignored ? complete : interrupted, names);
  }
}

// Sixteen runs at once in one directory, as a parallel build makes them,
// give the bytes the same runs give one after another: each uses a macro,
// a macro library and a section that spills to a scratch file, and each
// writes an object file, a listing and a ROM image.
// A console piped into a reader that stops early (| head) ends the run on
// SIGPIPE like the other signals: nothing temporary or unfinished stays.
TEST_F(Smoke, ConsoleIntoAClosedPipeLeavesNoFile) {
  std::string source;
  for (int i = 0; i < 20000; ++i) source += " .nosuch\n";  // far more messages than a pipe holds
  write("prog.asm", source);
  std::string cmd = "cd '" + dir.string() + "' && bash -c \"'" TAVASM_PROGRAM
                    "' prog.asm -l --t -z | head -c 10 > /dev/null; echo \\${PIPESTATUS[0]} > status.txt\"";
  ASSERT_EQ(0, std::system(cmd.c_str()));
  EXPECT_EQ("141\n", read("status.txt"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"prog.asm", "status.txt"}), names);
}

TEST_F(Smoke, SixteenRunsAtOnceMatchTheSameRunsInTurn) {
  constexpr int RUNS = 16;
  std::string member_data = "LIBM .macro a\r\n .byte a,a+1\r\n .endm\r\n";
  char header[61];
  std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", "libm.asm/", "0", "0", "0", "644",
                member_data.size());
  std::string library = "!<arch>\n" + std::string(header, 60) + member_data + (member_data.size() % 2 ? "\n" : "");
  auto source = [](int i) {
    // 4100 lines of eight words: 65,600 bytes of .data, past the spill size.
    return " .mlib lib.a\nLOC .macro v\n .word v,v+1,v+2,v+3,v+4,v+5,v+6,v+7\n .endm\n .asg 0, X\n .data\n"
           " .loop 4100\n LOC X*7+" +
           std::to_string(i) + "\n .eval X+1, X\n .endloop\n .text\n LIBM " + std::to_string(i) + "\n .end\n";
  };
  fs::path seq = dir / "seq", par = dir / "par";
  for (const fs::path& d : {seq, par}) {
    fs::create_directory(d);
    std::ofstream(d / "lib.a", std::ios::binary) << library;
    for (int i = 0; i < RUNS; ++i) std::ofstream(d / ("p" + std::to_string(i) + ".asm"), std::ios::binary) << source(i);
  }
  auto args = [](int i) { return std::vector<std::string>{"p" + std::to_string(i) + ".asm", "-l", "-z", "--s", "-q"}; };
  for (int i = 0; i < RUNS; ++i) {
    pid_t pid = start_program(seq, args(i));
    ASSERT_EQ(0, wait_bounded(pid, std::chrono::seconds(120))) << "run " << i;
  }
  std::vector<pid_t> pids;
  for (int i = 0; i < RUNS; ++i) pids.push_back(start_program(par, args(i)));
  for (int i = 0; i < RUNS; ++i) EXPECT_EQ(0, wait_bounded(pids[i], std::chrono::seconds(300))) << "run " << i;

  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  };
  for (int i = 0; i < RUNS; ++i) {
    for (const char* ext : {".obj", ".lst", ".txt"}) {
      std::string name = "p" + std::to_string(i) + ext;
      SCOPED_TRACE(name);
      std::string alone = slurp(seq / name);
      EXPECT_FALSE(alone.empty());
      EXPECT_TRUE(alone == slurp(par / name));
    }
    EXPECT_GT(fs::file_size(seq / ("p" + std::to_string(i) + ".obj")), 65600u);
  }
  EXPECT_NE(slurp(seq / "p0.obj"), slurp(seq / "p1.obj"));  // the runs differ, so a mix-up would show
  // Nothing else is left in the shared directory: no macro file, no output
  // under a temporary name.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(par)) names.insert(e.path().filename().string());
  std::set<std::string> expected = {"lib.a", "out.txt"};
  for (int i = 0; i < RUNS; ++i) {
    for (const char* ext : {".asm", ".obj", ".lst", ".txt"}) expected.insert("p" + std::to_string(i) + ext);
  }
  EXPECT_EQ(expected, names);
}

TEST_F(Smoke, HelpExitsZeroSilently) {
  EXPECT_EQ(0, run("-?"));
  EXPECT_EQ("", read("out.txt"));
}

// tavdump as a program: the views to standard output, one line per bad
// file to standard error, and the status.
TEST_F(Smoke, DumpProgramReportsBadFilesOnStandardError) {
  write("good.asm", " .text\n MOV R5,R6\n");
  ASSERT_EQ(0, run("good.asm good.obj -q"));
  write("bad.obj", "short");
  EXPECT_EQ(1, run_dump("-d bad.obj good.obj missing.obj > out.txt 2> err.txt"));
  EXPECT_EQ("tavdump: bad.obj: file header truncated: 5 bytes of 20\n"
            "tavdump: missing.obj: cannot open the file\n",
            read("err.txt"));
  EXPECT_EQ("good.obj: object file\n\nDisassembly of section .text:\n  0000  4506            MOV     R5,R6\n"
            "Disassembly of section .data:\nDisassembly of section .bss:\n",
            read("out.txt"));
  EXPECT_EQ(0, run_dump("--version > out.txt"));
  EXPECT_EQ("tavdump 1.08\ntavdump  Version 1.08 [09/96]\n", read("out.txt"));
}

// The benchmark's million-line source: assembled, disassembled into a
// source, assembled again, by the programs themselves; the two objects
// have the same sections, contents and relocations.
TEST_F(Smoke, BenchSourceSurvivesDisassemblyAndReassembly) {
  std::string generate = "python3 '" TAVASM_BENCH_GENERATOR "' 1000000 > '" + (dir / "bench.asm").string() + "'";
  ASSERT_EQ(0, std::system(generate.c_str())) << generate;
  ASSERT_EQ(0, run("-q bench.asm bench.obj")) << read("out.txt");
  ASSERT_EQ(0, run_dump("-d --source bench.obj > back.asm 2> err.txt")) << read("err.txt");
  ASSERT_EQ(0, run("-q back.asm back.obj")) << read("out.txt");
  std::string original = object_essentials(read("bench.obj"));
  EXPECT_GT(original.size(), 4000000u);  // the sections really were compared
  std::string again = object_essentials(read("back.obj"));
  // Too long to print whole: the first difference, if any, with what follows it.
  size_t at = static_cast<size_t>(std::mismatch(original.begin(), original.end(), again.begin(), again.end()).first -
                                  original.begin());
  EXPECT_EQ(original.substr(at, 300), again.substr(at, 300)) << "at byte " << at;
}

// A source that copies the run's own tester file (here by another path
// than its name) reads it as missing in both passes, so statements of the
// file cannot take values logged for others: each run ends at once with
// its diagnostics, whatever an earlier run left in the file.
TEST_F(Smoke, CopyOfTheOwnTesterFileIsAnError) {
  const char* sources[] = {
      " .copy ./prog.tst\n .text\n MOV R5,#3\nx .usect \"big\",0FFFF0000h\n",
      " .copy ./prog.tst\nx .usect \"big\",0FFFF0000h\n .space 1\n",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    write("prog.asm", source);
    write("prog.tst", " .space 1\n MOV R5,#3\n");  // as though an earlier run had left it
    for (int round = 0; round < 2; ++round) {  // the second run finds the first's tester file
      EXPECT_EQ(1, run("prog --t"));
      EXPECT_NE(std::string::npos, read("out.txt").find("COPY FILE OPEN ERROR")) << read("out.txt");
      EXPECT_NE(std::string::npos, read("out.txt").find("line 1:")) << read("out.txt");
      EXPECT_EQ(std::string::npos, read("out.txt").find("PASS1/PASS2")) << read("out.txt");
      EXPECT_FALSE(fs::exists(dir / "prog.obj"));
      for (const auto& e : fs::directory_iterator(dir)) EXPECT_LT(fs::file_size(e.path()), 100000u) << e.path();
    }
  }
}

TEST_F(Smoke, LongOptionsAndStandardInput) {
  EXPECT_EQ(0, run("--help"));
  for (const char* name : {"--deps FILE", "--deps-target NAME", "--diagnostics=gnu", "--fatal-warnings",
                           "--limit-lines=N", "--version", "A_DIR", "SOURCE_DATE_EPOCH"}) {
    EXPECT_NE(std::string::npos, read("out.txt").find(name)) << name;
  }
  EXPECT_EQ(0, run("--version"));
  EXPECT_EQ("tavasm 1.08\nTAVRIX Macro Assembler  Version 1.08 [09/96]\n"
            "Copyright (c) 1996 TAVRIX Microsystems. All rights reserved.\n",
            read("out.txt"));

  fs::create_directory(dir / "inc");
  write("inc/defs.inc", "; definitions\n nonsense\n");
  write("main.asm", " .copy defs.inc\n");
  const std::string program = "'" TAVASM_PROGRAM "' ";
  EXPECT_EQ(1, shell(program + "main -iinc -q --diagnostics=gnu > out.txt 2> err.txt"));
  EXPECT_EQ("", read("out.txt"));
  EXPECT_EQ("inc/defs.inc:2: error: INVALID OPCODE (operation nonsense)\n", read("err.txt"));

  write("warn.asm", " .byte 300\n");
  EXPECT_EQ(0, run("warn -q"));
  EXPECT_TRUE(fs::exists(dir / "warn.obj"));
  EXPECT_EQ(1, run("warn -q --fatal-warnings"));
  EXPECT_FALSE(fs::exists(dir / "warn.obj"));

  write("piped.txt", " .copy defs.inc\n .word 7\n");
  write("defs.inc", "X .equ 1\n");
  EXPECT_EQ(0, shell(program + "- -q --deps piped.d < piped.txt > out.txt 2>&1"));
  EXPECT_EQ("", read("out.txt"));
  EXPECT_TRUE(fs::exists(dir / "stdin.obj"));
  EXPECT_EQ("stdin.obj: \\\n  defs.inc\n\ndefs.inc:\n", read("piped.d"));
  // Every output written is a target, or the names --deps-target gives.
  write("two.asm", " .copy defs.inc\n");
  EXPECT_EQ(0, run("two -l -z --deps two.d -q"));
  EXPECT_EQ("two.obj two.lst two.txt: \\\n  two.asm \\\n  defs.inc\n\ndefs.inc:\n", read("two.d"));
  EXPECT_EQ(0, run("two -l --deps two.d --deps-target firmware --deps-target 'my lst' -q"));
  EXPECT_EQ("firmware my\\ lst: \\\n  two.asm \\\n  defs.inc\n\ndefs.inc:\n", read("two.d"));
  // A closed standard input is no empty source.
  fs::remove(dir / "stdin.obj");
  EXPECT_EQ(1, shell(program + "- <&- > out.txt 2>&1"));
  EXPECT_NE(std::string::npos, read("out.txt").find("\n>> cannot open source file : -\n")) << read("out.txt");
  EXPECT_FALSE(fs::exists(dir / "stdin.obj"));
  EXPECT_TRUE(leftovers().empty());
}

// A file that copies itself four times a level asks for about 4^10 copies;
// the bound on the lines a pass reads ends it at once, with the listing as
// the record of the failure and no object file.
TEST_F(Smoke, LineLimitStopsASourceThatCopiesItself) {
  write("c.asm", " .byte 1\n .copy c.asm\n .copy c.asm\n .copy c.asm\n .copy c.asm\n");
  pid_t pid = start_program(dir, {"c.asm", "-l", "--limit-lines=20000"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(1, wait_bounded(pid, std::chrono::seconds(60)));
  EXPECT_NE(std::string::npos, read("out.txt").find("\n>> run stopped : more than 20000 source lines read\n"))
      << read("out.txt");
  EXPECT_FALSE(fs::exists(dir / "c.obj"));
  EXPECT_TRUE(fs::exists(dir / "c.lst"));
  EXPECT_LT(fs::file_size(dir / "c.lst"), 4000000u);
  EXPECT_TRUE(leftovers().empty());
}

// With SOURCE_DATE_EPOCH two runs an hour apart in any time zone give the
// same bytes: the object's time stamp and the listing's date are that time,
// in UTC. A value that is no such time ends the run before it writes.
TEST_F(Smoke, SourceDateEpochMakesRunsReproducible) {
  write("r.asm", " .word 1\n");
  ASSERT_EQ(0, shell("SOURCE_DATE_EPOCH=1700000000 TZ=UTC-5 '" TAVASM_PROGRAM "' r.asm a.obj a.lst -q"));
  ASSERT_EQ(0, shell("SOURCE_DATE_EPOCH=1700000000 TZ=UTC+3 '" TAVASM_PROGRAM "' r.asm b.obj b.lst -q"));
  EXPECT_EQ(read("a.obj"), read("b.obj"));
  EXPECT_EQ(read("a.lst"), read("b.lst"));
  EXPECT_EQ(std::string("\x00\xf1\x53\x65", 4), read("a.obj").substr(4, 4));  // 1700000000, little-endian
  EXPECT_NE(std::string::npos, read("a.lst").find("Tue Nov 14 22:13:20 2023\n")) << read("a.lst");

  EXPECT_EQ(1, shell("SOURCE_DATE_EPOCH=yesterday '" TAVASM_PROGRAM "' r.asm c.obj c.lst > out.txt 2>&1"));
  EXPECT_NE(std::string::npos, read("out.txt").find("\n>> invalid SOURCE_DATE_EPOCH : yesterday\n")) << read("out.txt");
  EXPECT_FALSE(fs::exists(dir / "c.obj"));
  EXPECT_FALSE(fs::exists(dir / "c.lst"));
}

// Two files of one run under one name: by another path, through a link
// or before either exists, the run stops before it writes or removes a file.
TEST_F(Smoke, SharedOutputNamesStopTheRun) {
  write("p.asm", " .word 1\n");
  write("old.obj", "an earlier object");
  fs::create_directory(dir / "out");
  fs::create_symlink("p.asm", dir / "link.asm");
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"p.asm old.obj out/x.lst ./old.obj", "output file ./old.obj is also the object file"},
      {"p.asm out/o.obj l.lst ./out/o.obj", "output file ./out/o.obj is also the object file"},  // neither exists
      {"p.asm o.obj out/../l.lst r.txt l.lst", "output file l.lst is also the listing file"},
      {"p.asm link.asm", "output file link.asm is also the source file"},
      {"p.asm o.obj --f --deps ./o.err", "output file ./o.err is also the error file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(1, run(c.args));
    EXPECT_NE(std::string::npos, read("out.txt").find(std::string("\n>> ") + c.message + "\n")) << read("out.txt");
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      names.insert(e.path().lexically_relative(dir).string());
    }
    EXPECT_EQ((std::set<std::string>{"p.asm", "old.obj", "out", "link.asm", "out.txt"}), names);
    EXPECT_EQ("an earlier object", read("old.obj"));
  }
}

std::string readme_text() {
  std::ifstream in(TAVASM_CASES_DIR "/../../README.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The code of the README's first example fenced as `language`; empty when there is none.
std::string readme_example(const std::string& language) {
  const std::string text = readme_text();
  const std::string fence = "```" + language + "\n";
  size_t start = text.find(fence);
  if (start == std::string::npos) return "";
  start += fence.size();
  size_t end = text.find("```", start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

// The README's first program, assembled with the command it gives, writes
// the files it names.
TEST_F(Smoke, ReadmeFirstProgramRunsAsWritten) {
  std::string source = readme_example("asm");
  ASSERT_NE("", source) << "README has no asm example";
  write("hello.asm", source);
  ASSERT_EQ(0, run("hello.asm -l -z")) << read("out.txt");
  EXPECT_NE(std::string::npos, read("out.txt").find("Assembler run completed")) << read("out.txt");
  EXPECT_EQ("@F000\n", read("hello.txt").substr(0, 6));
  EXPECT_NE(std::string::npos, read("hello.lst").find("TABLE   .byte   1, 2, 3, 4"));
  EXPECT_TRUE(fs::exists(dir / "hello.obj"));
}

// The examples that make demo assembles: the macro library is built with
// ar from its members, and the program that calls its macros assembles
// without a message, each macro expanded as its arguments ask.
TEST_F(Smoke, ExamplesAssembleWithTheirMacroLibrary) {
  if (shell("command -v ar > /dev/null 2>&1") != 0) GTEST_SKIP() << "ar is not installed";
  fs::path examples = fs::path(TAVASM_CASES_DIR) / ".." / ".." / "examples";
  for (const char* name : {"demo.asm", "demo_defs.inc", "blink.asm", "lib/delay.asm", "lib/setbits.asm"}) {
    fs::create_directories((dir / name).parent_path());
    fs::copy_file(examples / name, dir / name);
  }
  ASSERT_EQ(0, shell("cd lib && ar rc ../macros.lib delay.asm setbits.asm")) << "ar failed";
  ASSERT_EQ(0, run("blink.asm blink.obj blink.lst -x")) << read("out.txt");
  EXPECT_NE(std::string::npos, read("out.txt").find("Assembler run completed")) << read("out.txt");
  std::string listing = read("blink.lst");
  EXPECT_NE(std::string::npos, listing.find("BIS.B   #LED,&P1OUT")) << listing;
  EXPECT_NE(std::string::npos, listing.find("BIC.B   #LED,&P1OUT")) << listing;
  EXPECT_NE(std::string::npos, listing.find("No Errors,  No Warnings")) << listing;
  EXPECT_NE(std::string::npos, listing.find("wait.2 ")) << listing;  // each DELAY has its own label
  EXPECT_NE(std::string::npos, listing.find("wait.4 ")) << listing;
  EXPECT_EQ(0, run("demo.asm")) << read("out.txt");
}

// The example make demo runs in tavsim: its output, its exit status and
// its tests, as the program and --test give them.
TEST_F(Smoke, SimulatorExampleRunsAndPassesItsTests) {
  fs::copy_file(fs::path(TAVASM_CASES_DIR) / ".." / ".." / "examples" / "shout.asm", dir / "shout.asm");
  ASSERT_EQ(0, run("shout.asm shout.obj -q")) << read("out.txt");
  const std::string sim = "'" TAVSIM_PROGRAM "' ";
  EXPECT_EQ(0, shell(sim + "--stats --trace=shout.trace shout.obj > out.txt 2> err.txt")) << read("err.txt");
  EXPECT_EQ("HELLO, TAVSIM!\n", read("out.txt"));
  // The README shows this run: its counts and the trace's first lines.
  std::string trace = read("shout.trace");
  std::string shown = read("err.txt") + "    $ head -3 shout.trace\n";
  for (size_t at = 0, k = 0; k < 3; ++k, at = trace.find('\n', at) + 1) {
    shown += "    " + trace.substr(at, trace.find('\n', at) + 1 - at);
  }
  shown.insert(0, "    ");
  EXPECT_NE(std::string::npos, readme_text().find(shown)) << shown;
  EXPECT_EQ(0, shell(sim + "--test shout.obj > out.txt 2> err.txt")) << read("out.txt");
  const std::string passed = "PASS test_strlen\nPASS test_upper\nPASS test_upper_leaves_others\ntests: 3 passed, 0 failed\n";
  EXPECT_EQ(passed, read("out.txt"));
  // make demo links it first: the executable runs and passes alike.
  ASSERT_EQ(0, shell("'" TAVLINK_PROGRAM "' shout.obj -o shout.out > out.txt 2> err.txt")) << read("err.txt");
  EXPECT_EQ(0, shell(sim + "shout.out > out.txt 2> err.txt")) << read("err.txt");
  EXPECT_EQ("HELLO, TAVSIM!\n", read("out.txt"));
  EXPECT_EQ(0, shell(sim + "--test shout.out > out.txt 2> err.txt")) << read("out.txt");
  EXPECT_EQ(passed, read("out.txt"));
}

// The linker script of the README is the one of examples/link, and it
// links the example modules as written: the vector table at the top of
// memory with the reset vector pointing at start, .data loaded after the
// code, nothing on standard error.
TEST_F(Smoke, ReadmeLinkerScriptLinksTheExamples) {
  std::string script = readme_example("ld");
  ASSERT_NE("", script) << "README has no linker script";
  fs::path examples = fs::path(TAVASM_CASES_DIR) / ".." / ".." / "examples" / "link";
  std::ifstream in(examples / "firmware.ld");
  std::stringstream example;
  example << in.rdbuf();
  EXPECT_EQ(example.str(), script);
  write("firmware.ld", script);
  std::string objects;
  for (const char* module : {"startup", "main", "uart", "vectors"}) {
    fs::copy_file(examples / (std::string(module) + ".asm"), dir / (std::string(module) + ".asm"));
    ASSERT_EQ(0, run(std::string(module) + ".asm -q --s")) << read("out.txt");
    objects += std::string(module) + ".obj ";
  }
  const std::string link = "'" TAVLINK_PROGRAM "' " + objects + "-T firmware.ld -o firmware.out --ihex firmware.hex ";
  ASSERT_EQ(0, shell(link + "--print-memory-usage > out.txt 2> err.txt")) << read("err.txt");
  EXPECT_EQ("", read("err.txt"));
  EXPECT_NE(std::string::npos, read("out.txt").find("             VEC:         32 B         32 B   100.00%\n"))
      << read("out.txt");
  std::string hex = read("firmware.hex");
  EXPECT_NE(std::string::npos, hex.find("\n:10FFF000")) << hex;  // the last 16 bytes of the vectors
  std::string last = hex.substr(hex.find("\n:10FFF000") + 1, 44);
  EXPECT_EQ("00C0", last.substr(37, 4)) << last;  // the reset vector: start, at 0xC000
  EXPECT_EQ(0, run_dump("-h firmware.out > dump.txt"));
  EXPECT_NE(std::string::npos, read("dump.txt").find("  entry             0x0000C000\n")) << read("dump.txt");
}

// A link that fails leaves no output, neither its own nor an earlier
// run's, and no temporary file; the message goes to standard error.
TEST_F(Smoke, FailedLinkLeavesNoOutput) {
  write("main.asm", " .ref putc\n .text\n CALL #putc\n");
  ASSERT_EQ(0, run("main.asm -q --s"));
  write("a.out", "an executable of an earlier run");
  write("a.map", "its map");
  const std::string link = "'" TAVLINK_PROGRAM "' main.obj -Map a.map --binary a.bin";
  EXPECT_EQ(1, shell(link + " > out.txt 2> err.txt"));
  EXPECT_EQ("", read("out.txt"));
  EXPECT_EQ("tavlink: error: main.obj:(.text+0x2): undefined reference to 'putc'\n", read("err.txt"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"err.txt", "main.asm", "main.obj", "out.txt"}), names);

  write("putc.asm", " .global putc\n .text\nputc RET\n");
  ASSERT_EQ(0, run("putc.asm -q --s"));
  EXPECT_EQ(0, shell(link + " putc.obj > out.txt 2> err.txt")) << read("err.txt");
  for (const char* output : {"a.out", "a.map", "a.bin"}) EXPECT_TRUE(fs::exists(dir / output)) << output;
  EXPECT_EQ(std::string("\xB0\x12\x04\xC0\x30\x41", 6), read("a.bin"));
}

// The install rules put the programs under the prefix's bin/, and they run there.
TEST_F(Smoke, InstallPutsTheProgramsUnderThePrefix) {
  if (shell("command -v cmake > /dev/null 2>&1") != 0) GTEST_SKIP() << "cmake is not installed";
  std::string build = fs::path(TAVASM_PROGRAM).parent_path().string();
  ASSERT_EQ(0, shell("cmake --install '" + build + "' --prefix '" + (dir / "prefix").string() + "' > install.txt 2>&1"))
      << read("install.txt");
  for (const char* program : {"tavasm", "tavdump", "tavlink", "tavsim"}) {
    SCOPED_TRACE(program);
    fs::path installed = dir / "prefix" / "bin" / program;
    ASSERT_TRUE(fs::exists(installed));
    EXPECT_EQ(0, shell("'" + installed.string() + "' --help > help.txt 2>&1")) << read("help.txt");
  }
}

// A small tree for the build-system examples: main.asm copies defs.inc
// from inc/, uart.asm stands alone.
class BuildTree : public Smoke {
 protected:
  void write_tree(const std::string& root) {
    fs::create_directories(dir / root / "inc");
    write(root + "inc/defs.inc", "COUNT .equ 3\n");
    write(root + "main.asm", " .copy defs.inc\n .word COUNT\n");
    write(root + "uart.asm", " .word 1\n");
  }
  // Everything written so far is made older, so what changes next is newer
  // than the outputs whatever the file system's time resolution.
  void age_everything() {
    auto now = fs::file_time_type::clock::now();
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.is_regular_file()) fs::last_write_time(e.path(), now - std::chrono::seconds(100));
    }
  }
};

// The make example of the README, run as written on a small tree: make
// reassembles a source when a file it copies changes, leaves the others
// alone, and goes on when a copy file is deleted along with its directive.
TEST_F(BuildTree, MakeRebuildsWhenAnIncludedFileChanges) {
  if (shell("command -v make > /dev/null 2>&1") != 0) GTEST_SKIP() << "make is not installed";
  std::string makefile = readme_example("make");
  ASSERT_NE("", makefile) << "README has no make example";
  write("Makefile", makefile);
  write_tree("");
  const std::string make = "make -j2 TAVASM='" TAVASM_PROGRAM "' > make.txt 2>&1";
  auto ran = [&](const char* source) {
    return read("make.txt").find(std::string(" ") + source + " ") != std::string::npos;
  };
  ASSERT_EQ(0, shell(make)) << read("make.txt");
  EXPECT_TRUE(ran("main.asm"));
  EXPECT_TRUE(ran("uart.asm"));
  EXPECT_EQ("main.obj: \\\n  main.asm \\\n  inc/defs.inc\n\ninc/defs.inc:\n", read("main.d"));
  std::string first = read("main.obj");

  age_everything();
  ASSERT_EQ(0, shell(make)) << read("make.txt");
  EXPECT_FALSE(ran("main.asm"));
  EXPECT_FALSE(ran("uart.asm"));

  write("inc/defs.inc", "COUNT .equ 4\n");
  ASSERT_EQ(0, shell(make)) << read("make.txt");
  EXPECT_TRUE(ran("main.asm"));
  EXPECT_FALSE(ran("uart.asm"));
  EXPECT_NE(first, read("main.obj"));

  age_everything();
  fs::remove(dir / "inc/defs.inc");
  write("main.asm", " .word 4\n");
  ASSERT_EQ(0, shell(make)) << read("make.txt");
  EXPECT_TRUE(ran("main.asm"));
  EXPECT_EQ("main.obj: \\\n  main.asm\n", read("main.d"));
}

// The CMake example of the README, run as written in a project of its own
// with the program found on PATH as "tavasm": the custom commands reassemble
// the source whose copy file changed, and only that one.
TEST_F(BuildTree, CMakeRebuildsWhenAnIncludedFileChanges) {
  if (shell("cmake -P /dev/null > /dev/null 2>&1") != 0) GTEST_SKIP() << "cmake is not installed";
  std::string commands = readme_example("cmake");
  ASSERT_NE("", commands) << "README has no CMake example";
  write_tree("src/");
  write("src/CMakeLists.txt", "cmake_minimum_required(VERSION 3.20)\nproject(firmware NONE)\n" + commands);
  fs::create_directory(dir / "bin");
  fs::create_symlink(TAVASM_PROGRAM, dir / "bin/tavasm");
  const std::string path = "PATH=\"$PWD/bin:$PATH\" ";
  ASSERT_EQ(0, shell(path + "cmake -S src -B build -G 'Unix Makefiles' > cmake.txt 2>&1")) << read("cmake.txt");
  const std::string build = path + "cmake --build build > build.txt 2>&1";
  auto ran = [&](const char* object) {
    return read("build.txt").find(std::string("Generating ") + object) != std::string::npos;
  };
  ASSERT_EQ(0, shell(build)) << read("build.txt");
  EXPECT_TRUE(ran("main.obj"));
  EXPECT_TRUE(ran("uart.obj"));
  const std::string src = fs::canonical(dir / "src").string();
  EXPECT_EQ("main.obj: \\\n  " + src + "/main.asm \\\n  " + src + "/inc/defs.inc\n\n" + src + "/inc/defs.inc:\n",
            read("build/main.d"));

  age_everything();
  ASSERT_EQ(0, shell(build)) << read("build.txt");
  EXPECT_FALSE(ran("main.obj"));
  EXPECT_FALSE(ran("uart.obj"));

  std::string first = read("build/main.obj");
  write("src/inc/defs.inc", "COUNT .equ 4\n");
  ASSERT_EQ(0, shell(build)) << read("build.txt");
  EXPECT_TRUE(ran("main.obj"));
  EXPECT_FALSE(ran("uart.obj"));
  EXPECT_NE(first, read("build/main.obj"));
}

// The editor settings of the README read the GNU-form lines of a run: the
// Vim error format (run in Vim when it is there) and the problem matcher's
// pattern find the resolved path, the line and the severity of each.
TEST_F(Smoke, EditorErrorListsReadTheGnuLines) {
  const std::string readme = readme_text();
  fs::create_directory(dir / "inc");
  write("inc/defs.inc", "; definitions\n nonsense\n .byte 300\n .mmsg \"fyi\"\n");
  write("main.asm", " .copy defs.inc\n");
  EXPECT_EQ(1, shell("'" TAVASM_PROGRAM "' -q --diagnostics=gnu -iinc main 2> err.txt"));
  // And a fatal error, where the bound on the lines read stops the run.
  EXPECT_EQ(1, shell("'" TAVASM_PROGRAM "' -q --diagnostics=gnu --limit-lines=3 -iinc main 2>> err.txt"));
  const std::string log = read("err.txt");
  ASSERT_EQ("inc/defs.inc:2: error: INVALID OPCODE (operation nonsense)\n"
            "inc/defs.inc:3: warning: WARNING - VALUE TRUNCATED\n"
            "inc/defs.inc:4: note: fyi\n"
            "inc/defs.inc:3: fatal error: run stopped : more than 3 source lines read\n",
            log);
  const std::string expected =
      "inc/defs.inc:2:e:INVALID OPCODE (operation nonsense)\ninc/defs.inc:3:w:WARNING - VALUE TRUNCATED\n"
      "inc/defs.inc:4:n:fyi\ninc/defs.inc:3:e:run stopped : more than 3 source lines read\n";

  // The JSON string of the problem matcher's pattern, unescaped.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(readme, m, std::regex("\"regexp\": \"((?:[^\"\\\\]|\\\\.)*)\"")));
  const std::string pattern = std::regex_replace(m[1].str(), std::regex("\\\\(.)"), "$1");
  std::string found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch p;
    ASSERT_TRUE(std::regex_match(line, p, std::regex(pattern))) << line;
    found += p[1].str() + ":" + p[2].str() + ":" + p[3].str().substr(0, 1) + ":" + p[4].str() + "\n";
  }
  EXPECT_EQ(expected, found);

  if (shell("command -v vim > /dev/null 2>&1") != 0) GTEST_SKIP() << "vim is not installed";
  size_t start = readme.find(":set errorformat=");
  ASSERT_NE(std::string::npos, start);
  start += 1;
  write("errors.vim", readme.substr(start, readme.find('\n', start) - start) +
                          "\ncfile err.txt\n"
                          "call writefile(map(getqflist(), 'bufname(v:val.bufnr) . \":\" . v:val.lnum . \":\" ."
                          " v:val.type . \":\" . v:val.text'), 'list.txt')\n"
                          "qa!\n");
  ASSERT_EQ(0, shell("vim -N -u NONE -i NONE -es -S errors.vim < /dev/null > /dev/null 2>&1"));
  EXPECT_EQ(expected, read("list.txt"));
}

// tavsim on real files: the program's output on stdout, the reports on
// stderr, the exit status to the shell, standard input through GETC, and
// the trace into a file.
TEST_F(Smoke, SimulatorRunsAProgramAndItsTests) {
  write("echo.asm",
        "        .text   0F000h\n"
        "START   MOV     &01F2h,R5\n"
        "        CMP     #-1,R5\n"
        "        JEQ     DONE\n"
        "        MOV.B   R5,&01F0h\n"
        "        JMP     START\n"
        "DONE    MOV     #3,&01F4h\n"
        "        .def    test_ok, test_bad\n"
        "test_ok RET\n"
        "test_bad MOV    #2,&01F4h\n"
        "        .sect   \"vec\",0FFFEh\n"
        "        .word   START\n");
  ASSERT_EQ(0, run("echo.asm -q"));
  const std::string sim = "'" TAVSIM_PROGRAM "' ";
  EXPECT_EQ(3, shell("printf 'abc' | " + sim + "echo.obj --stats --trace=trace.txt > out.txt 2> err.txt"));
  EXPECT_EQ("abc", read("out.txt"));
  EXPECT_EQ("stats: 19 instructions, 47 cycles\n", read("err.txt"));
  EXPECT_EQ(0u, read("trace.txt").find("F000  MOV     &01F2h,R5            R5=0061\n"));
  EXPECT_EQ(1, shell(sim + "--test echo.obj > out.txt 2> err.txt"));
  EXPECT_EQ("PASS test_ok\nFAIL test_bad: exit value 2\ntests: 1 passed, 1 failed\n", read("out.txt"));
  EXPECT_EQ(104, shell(sim + "missing.obj 2> err.txt"));
  EXPECT_EQ("tavsim: cannot read missing.obj\n", read("err.txt"));
}

}  // namespace
