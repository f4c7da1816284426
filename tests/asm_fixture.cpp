#include "asm_fixture.h"

#include <sstream>

#include "driver/run.h"

int AsmFixture::run(std::vector<std::string> args) {
  args.insert(args.begin(), "tavasm");
  as = std::make_unique<Assembler>(host);
  status = run_assembler(*as, args);
  return status;
}

int AsmFixture::assemble(const std::string& source, std::vector<std::string> args) {
  host.files["t.asm"] = source;
  args.insert(args.begin(), "t.asm");
  return run(args);
}

std::string AsmFixture::file(const std::string& name) const {
  auto it = host.files.find(name);
  return it == host.files.end() ? std::string() : it->second;
}

std::vector<std::string> AsmFixture::messages() const {
  std::vector<std::string> out;
  std::istringstream in(host.console);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find(":  ");
    if (line.rfind("\"", 0) == 0 && at != std::string::npos && line.find("\", line ") != std::string::npos) {
      out.push_back(line.substr(at + 3));
    }
  }
  return out;
}

Symbol* AsmFixture::symbol(const std::string& name) const { return as->symbols.symbol_table.find(name); }
