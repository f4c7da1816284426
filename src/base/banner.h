// The program's title, version and notice, shown on the console and on
// every listing page.
#pragma once

inline constexpr const char* BANNER_TITLE = "TAVRIX Macro Assembler  ";
inline constexpr const char* BANNER_VERSION = "Version 1.08 [09/96]";
/// Ends in a newline, so the listing header has an empty line after it.
inline constexpr const char* BANNER_NOTICE = "Copyright (c) 1996 TAVRIX Microsystems. All rights reserved.\n";
inline constexpr const char* BANNER_CORE = "*** ASM Core Version 1.10 ***\n";
