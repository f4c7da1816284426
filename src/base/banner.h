// The program's title, version and notice, shown on the console and on
// every listing page.
#pragma once

inline constexpr const char* BANNER_TITLE = "TAVRIX Macro Assembler  ";
inline constexpr const char* BANNER_VERSION = "Version 1.08 [09/96]";
/// The version alone, as the first line of --version gives it after the
/// program's name ("tavasm 1.08"), the form scripts read.
inline constexpr const char* VERSION_NUMBER = "1.08";
/// Ends in a newline, so the listing header has an empty line after it.
inline constexpr const char* BANNER_NOTICE = "Copyright (c) 1996 TAVRIX Microsystems. All rights reserved.\n";
inline constexpr const char* BANNER_CORE = "*** ASM Core Version 1.10 ***\n";
