// The run driver: one whole assembly from argument list to exit status.
#pragma once

#include <string>
#include <vector>

class Host;
struct Assembler;

/// Assembles as the command line says and returns the exit status.
/// `args` holds the program name first.
int run_assembler(const std::vector<std::string>& args, Host& host);
/// The same on an Assembler the caller owns, so tests can look inside after.
int run_assembler(Assembler& as, const std::vector<std::string>& args);

/// Enters directives, mnemonics, built-in functions and registers.
void build_name_tables(Assembler& as);
