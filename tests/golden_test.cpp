// Golden cases: each directory under tests/cases/<area>/<case>/ holds an
// input.asm (with any files it copies), optionally an "args" file (one word
// a line) and an "env" file (NAME=VALUE a line, the run's environment), and
// the expected outputs. Every expected.* present is compared;
// a missing one is not checked. expected.dump and expected.romdump hold
// tavdump's view of the object file and the ROM image the run wrote.
// Setting TAVASM_REGEN=1 rewrites the expected files that exist from the
// current output, and writes the dump views of every file the run left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "asm_fixture.h"
#include "dump/dump.h"
#include "object_compare.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> case_dirs() {
  std::vector<std::string> out;
  fs::path root(TAVASM_CASES_DIR);
  if (!fs::exists(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().filename() == "input.asm") {
      out.push_back(fs::relative(entry.path().parent_path(), root).generic_string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string hex_dump(const std::string& data) {
  std::string out;
  char buf[32];
  for (size_t i = 0; i < data.size(); i += 16) {
    std::snprintf(buf, sizeof buf, "%06zx:", i);
    out += buf;
    for (size_t j = i; j < i + 16 && j < data.size(); ++j) {
      std::snprintf(buf, sizeof buf, " %02x", static_cast<unsigned char>(data[j]));
      out += buf;
    }
    out += '\n';
  }
  return out;
}

struct Expectation {
  const char* expected_file;
  const char* output_file;  ///< in the fake host; null for console and status
  bool hex = false;
};

constexpr Expectation expectations[] = {
    {"expected.out", nullptr},          {"expected.lst", "input.lst"}, {"expected.err", "input.err"},
    {"expected.tst", "input.tst"},      {"expected.rom", "input.txt"}, {"expected.obj.hex", "input.obj", true},
};

// Runs the case in `f`: its files into the fake host, its arguments (or
// just input.asm) on the command line.
void run_case(const fs::path& dir, AsmFixture& f) {
  std::vector<std::string> args;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), dir).generic_string();
    if (rel.rfind("expected.", 0) == 0 || rel == "args" || rel == "env") continue;
    f.host.files[rel] = slurp(entry.path());
  }
  if (fs::exists(dir / "env")) {
    std::istringstream in(slurp(dir / "env"));
    for (std::string line; std::getline(in, line);) {
      size_t equals = line.find('=');
      if (equals != std::string::npos) f.host.env[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  if (fs::exists(dir / "args")) {
    std::istringstream in(slurp(dir / "args"));
    std::string word;
    while (std::getline(in, word)) {
      if (!word.empty()) args.push_back(word);
    }
  } else {
    args = {"input.asm"};
  }
  f.run(args);
}

// Views of what the run wrote, as tavdump shows them with -a. On
// regeneration a view is written whenever the run left its file.
struct DumpExpectation {
  const char* expected_file;
  const char* input_file;
  bool rom;
};

constexpr DumpExpectation dump_expectations[] = {{"expected.dump", "input.obj", false},
                                                 {"expected.romdump", "input.txt", true}};

std::string dump_view(const AsmFixture& f, const DumpExpectation& e) {
  FakeHost host;
  host.files[e.input_file] = f.file(e.input_file);
  std::vector<std::string> args = {"tavdump", "-a", e.input_file};
  if (e.rom) args.insert(args.begin() + 1, "--rom");
  std::string errors;
  int status = run_dump(args, host, errors);
  return host.console + errors + (status ? "status " + std::to_string(status) + "\n" : "");
}

class GoldenCase : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, MatchesExpectedOutputs) {
  fs::path dir = fs::path(TAVASM_CASES_DIR) / GetParam();
  AsmFixture f;
  run_case(dir, f);
  bool regen = std::getenv("TAVASM_REGEN") != nullptr;
  for (const Expectation& e : expectations) {
    fs::path expected_path = dir / e.expected_file;
    if (!fs::exists(expected_path)) continue;
    std::string actual = e.output_file ? f.file(e.output_file) : f.console();
    if (e.hex) actual = hex_dump(actual);
    if (regen) {
      std::ofstream(expected_path, std::ios::binary) << actual;
      continue;
    }
    EXPECT_EQ(slurp(expected_path), actual) << "output differs from " << expected_path;
  }
  fs::path status_path = dir / "expected.status";
  if (fs::exists(status_path)) {
    if (regen) {
      std::ofstream(status_path) << f.status << "\n";
    } else {
      EXPECT_EQ(std::stoi(slurp(status_path)), f.status);
    }
  }
  for (const DumpExpectation& e : dump_expectations) {
    fs::path expected_path = dir / e.expected_file;
    if (regen && f.host.has(e.input_file)) {
      std::ofstream(expected_path, std::ios::binary) << dump_view(f, e);
    } else if (fs::exists(expected_path)) {
      EXPECT_TRUE(f.host.has(e.input_file)) << "the run wrote no " << e.input_file;
      EXPECT_EQ(slurp(expected_path), dump_view(f, e)) << "dump differs from " << expected_path;
    }
  }
}

// The object, disassembled into a source and assembled again with the
// default options, has the same sections, contents and relocations.
TEST_P(GoldenCase, DisassembledSourceReassemblesToTheObject) {
  AsmFixture f;
  run_case(fs::path(TAVASM_CASES_DIR) / GetParam(), f);
  if (!f.host.has("input.obj")) GTEST_SKIP() << "the case writes no object file";
  std::string source, log;
  std::string again = reassembled(f.file("input.obj"), &source, &log);
  ASSERT_FALSE(again.empty()) << log << "\n--- source:\n" << source;
  EXPECT_EQ(object_essentials(f.file("input.obj")), object_essentials(again)) << source;
}

// Instructions pass 2 takes as pass 1 encoded them change nothing a run
// writes: the case run with that replay and without it leaves the same
// files, console output and status.
TEST_P(GoldenCase, SameOutputsWithoutReplay) {
  fs::path dir = fs::path(TAVASM_CASES_DIR) / GetParam();
  AsmFixture replayed;
  run_case(dir, replayed);
  AsmFixture plain;
  plain.replay = false;
  run_case(dir, plain);
  EXPECT_EQ(plain.console(), replayed.console());
  EXPECT_EQ(plain.status, replayed.status);
  for (const auto& [name, contents] : plain.host.files) {
    EXPECT_TRUE(replayed.host.has(name)) << name;
    EXPECT_TRUE(contents == replayed.file(name)) << name << " differs";
  }
  EXPECT_EQ(plain.host.files.size(), replayed.host.files.size());
}

std::string case_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenCase, ::testing::ValuesIn(case_dirs()), case_name);

// Without cases the runner would pass having checked nothing: a missing or
// misnamed cases directory fails here, and so does a case whose input is
// misnamed (its expected files would otherwise never be compared).
TEST(GoldenCases, FoundAndEachHasItsInput) {
  fs::path root(TAVASM_CASES_DIR);
  ASSERT_TRUE(fs::is_directory(root)) << "no cases directory " << root;
  EXPECT_FALSE(case_dirs().empty()) << "no case (a directory with input.asm) under " << root;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().filename().string().rfind("expected.", 0) != 0) continue;
    EXPECT_TRUE(fs::exists(entry.path().parent_path() / "input.asm")) << "expected output without input.asm: "
                                                                      << entry.path();
  }
}

}  // namespace
