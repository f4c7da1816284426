// Sources made by the bench's generator (bench/gen.py), for tests that
// want a large realistic program: routines of every instruction class and
// addressing mode in named sections, tables in data sections, variables in
// .bss, local labels.
#pragma once

#include <string>

/// The generator's source of about `lines` lines in `variant` ("default",
/// "labels" or "comments"); empty when the generator could not be run.
std::string generated_source(int lines, const std::string& variant);
