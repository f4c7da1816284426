// Golden cases: each directory under tests/cases/<area>/<case>/ holds an
// input.asm (with any files it copies), optionally an "args" file (one word
// a line), and the expected outputs. Every expected.* present is compared;
// a missing one is not checked. Setting TAVASM_REGEN=1 rewrites the
// expected files that exist from the current output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "asm_fixture.h"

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

class GoldenCase : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, MatchesExpectedOutputs) {
  fs::path dir = fs::path(TAVASM_CASES_DIR) / GetParam();
  AsmFixture f;
  std::vector<std::string> args;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), dir).generic_string();
    if (rel.rfind("expected.", 0) == 0 || rel == "args") continue;
    f.host.files[rel] = slurp(entry.path());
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
