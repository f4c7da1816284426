// Make rules for the files a run read.
#include "driver/dependency_file.h"

#include <utility>

#include "base/fatal.h"
#include "base/format.h"
#include "base/make_rules.h"
#include "base/output_file.h"
#include "driver/assembler.h"

// Builds the make rules as one string and hands them to the output file in a single write.
// write_dependency_file drives the rest: targets come from dependency_targets, prerequisites from
// the source's list of opened files, and the input kind decides where the empty rules start.
std::string dependency_rules(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites,
                             size_t phony_from) {
  std::string out;
  for (const std::string& t : targets) {
    if (!out.empty()) out += ' ';
    out += make_escaped(t);
  }
  out += ':';
  for (const std::string& p : prerequisites) {
    out += " \\\n  ";
    out += make_escaped(p);
  }
  out += '\n';
  // With a.asm, inc/x and a start of 1, only inc/x gets an empty rule; a start at or past the end
  // adds none.
  for (size_t i = phony_from; i < prerequisites.size(); ++i) {
    out += '\n';
    out += make_escaped(prerequisites[i]);
    out += ":\n";
  }
  return out;
}

std::vector<std::string> dependency_targets(const Options& o) {
  if (!o.deps_targets.empty()) return o.deps_targets;
  std::vector<std::string> targets;
  // The order here is the order of the targets in the rule.
  const std::pair<bool, const std::string*> outputs[] = {
      {!o.absolute_mode, &o.object_name}, {o.listing_enabled, &o.listing_name}, {o.rom_image, &o.rom_name},
      {o.tester_enabled, &o.tester_name}, {o.error_file_enabled, &o.error_name},
  };
  for (const auto& [written, name] : outputs) {
    if (written) targets.push_back(*name);
  }
  return targets;
}

void write_dependency_file(Assembler& as) {
  const Options& o = as.options;
  std::string failure = strprintf("\n>> cannot write dependency file : %s\n", o.deps_name.c_str());
  std::unique_ptr<OutputFile> file = OutputFile::open(as.host, o.deps_name, OutputFile::OUTPUT_RENAMED, failure);
  if (!file) throw FatalError{strprintf("\n>> cannot open dependency file : %s\n", o.deps_name.c_str())};
  // The source, read first, is the one prerequisite that needs no empty
  // rule: without it there is nothing to build. Standard input is none.
  file->write(dependency_rules(dependency_targets(o), as.source.opened_files.paths(), o.source_from_stdin ? 0 : 1));
  // A loss can surface as late as the close, so its result counts too.
  if (!file->close()) throw FatalError{failure};
}
