// The dependency file of --deps: make rules that tie the run's outputs to
// every file it read, so that a build tool reruns the assembler when one of
// them changes, and does not stop when one of them is deleted.
#pragma once

#include <string>
#include <vector>

struct Assembler;
struct Options;

/// "targets: prerequisites", the targets on one line and the prerequisites
/// one a line, then an empty rule for each prerequisite from `phony_from`
/// on, as make's own phony-target trick has it. Names are escaped for make.
std::string dependency_rules(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites,
                             size_t phony_from);

/// The targets of the rule: the names --deps-target gives, or else every
/// output the run wrote (object, listing, ROM image, tester and error file),
/// so that a changed copy file makes each of them again.
std::vector<std::string> dependency_targets(const Options& o);

/// Writes the dependency file of a successful run under its own name, whole
/// or not at all; a file that cannot be written ends the run.
void write_dependency_file(Assembler& as);
