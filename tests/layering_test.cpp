// The layers of the tree: a file may include headers of its own folder and
// of the layers below it, never of one above or beside it. base is the
// floor; isa and coff stand on it side by side; the assembler's folders
// stand on all three; tavdump's folder stands on base, isa and coff only,
// so the tools that read objects never pull in the assembler; the linker
// and the simulator likewise (the simulator may use tavdump's disassembler). Tests are
// left out: the one test binary links every layer, and its fixtures run
// whole assemblies.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> assembler_folders = {"driver", "source", "symbols", "listing", "expr",
                                                 "sections", "target", "cond",   "macro",   "output"};

// The folders a file in `folder` may include from; "" is src/ itself (main.cpp).
std::set<std::string> allowed_for(const std::string& folder) {
  std::set<std::string> low = {"base"};
  if (folder == "base") return low;
  if (folder == "isa" || folder == "coff") return {"base", folder};
  std::set<std::string> tools = {"base", "isa", "coff"};
  if (assembler_folders.count(folder) || folder.empty()) {
    tools.insert(assembler_folders.begin(), assembler_folders.end());
    return tools;
  }
  tools.insert(folder);  // a program's own folder: dump, link, sim
  // The simulator's trace shows each instruction as tavdump disassembles it.
  if (folder == "sim") tools.insert("dump");
  return tools;
}

struct Violation {
  std::string file;
  std::string include;
};

std::vector<Violation> layering_violations(const fs::path& src) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"/]+)/[^"]+")re");
  std::vector<Violation> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), src).generic_string();
    std::string ext = entry.path().extension().string();
    if ((ext != ".cpp" && ext != ".h") || rel.find("_test") != std::string::npos) continue;
    size_t slash = rel.find('/');
    std::string folder = slash == std::string::npos ? "" : rel.substr(0, slash);
    std::set<std::string> allowed = allowed_for(folder);
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_search(line, m, include_line) && !allowed.count(m[1].str())) out.push_back({rel, line});
    }
  }
  return out;
}

TEST(Layering, NoFileIncludesAHeaderOfALayerAboveOrBesideIt) {
  fs::path src = fs::path(TAVASM_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::exists(src / "base"));
  for (const Violation& v : layering_violations(src)) ADD_FAILURE() << v.file << ": " << v.include;
}

TEST(Layering, TheCheckSeesAnIncludeThatRunsUp) {
  // A directory of its own, so that runs at once never share one.
  std::string tmpl = (fs::temp_directory_path() / "tav_layering_XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
  fs::path root = tmpl;
  fs::create_directories(root / "base");
  fs::create_directories(root / "coff");
  fs::create_directories(root / "dump");
  std::ofstream(root / "base" / "a.cpp") << "#include \"base/a.h\"\n#include <string>\n";
  std::ofstream(root / "coff" / "b.cpp") << "#include \"base/a.h\"\n  #include \"isa/decoder.h\"\n";
  std::ofstream(root / "dump" / "c.cpp") << "#include \"coff/b.h\"\n#include \"driver/assembler.h\"\n";
  std::ofstream(root / "dump" / "c_test.cpp") << "#include \"driver/assembler.h\"\n";
  std::vector<Violation> v = layering_violations(root);
  fs::remove_all(root);
  std::map<std::string, std::string> found;
  for (const Violation& x : v) found[x.file] = x.include;
  EXPECT_EQ(2u, v.size());
  EXPECT_EQ("  #include \"isa/decoder.h\"", found["coff/b.cpp"]);
  EXPECT_EQ("#include \"driver/assembler.h\"", found["dump/c.cpp"]);
}

}  // namespace
