// Runs the built program on real files: argv, the operating-system host and
// the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
  int run(const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && '" TAVASM_PROGRAM "' " + args + " > out.txt 2>&1";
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

TEST_F(Smoke, KeepsTheMacroFileOnlyWhenAsked) {
  write("k.asm", "");
  EXPECT_EQ(0, run("k --d"));
  EXPECT_EQ(1u, leftovers().size());
  EXPECT_EQ(0, run("k"));
  EXPECT_EQ(1u, leftovers().size());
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

TEST_F(Smoke, HelpExitsZeroSilently) {
  EXPECT_EQ(0, run("-?"));
  EXPECT_EQ("", read("out.txt"));
}

}  // namespace
