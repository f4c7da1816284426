// Intel HEX and S-record loaders. HEX: records 00 (data), 01 (end), 02 and
// 04 with a zero upper address; 03 and 05 (start addresses) are ignored.
// S-records: S0 (header, ignored), S1 (data), S5 (count, ignored), S9
// (start address). Faults name the line: "FILE:LINE: what".
#pragma once

#include <string>
#include <string_view>

#include "sim/image.h"

bool load_intel_hex(const std::string& name, std::string_view text, Image& image, std::string& error);
bool load_srecords(const std::string& name, std::string_view text, Image& image, std::string& error);
