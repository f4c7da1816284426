// printf-style formatting into a std::string, for the exact output formats.
#pragma once

#include <string>

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string strprintf(const char* format, ...);
