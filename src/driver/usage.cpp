// The usage summary and the version line. The banner's title and version
// are the program's name and version wherever they appear.
#include "driver/usage.h"

#include "base/banner.h"

// Builds the two texts that end a run at once with status 0, each as a fresh string put together
// from the banner constants and fixed literals. Neither function reads options or other state, and
// neither prints: the caller gets the whole text and writes it unchanged, so every line break the
// user sees has to be in the string. The two are independent of each other and may be called in
// any order.
std::string usage_text() {
  // The explicit std::string makes each + a string concatenation, since two character arrays or
  // pointers cannot be added. From the second line on, the text is one run of adjacent literals
  // that the compiler joins without a separator, so a row that lacks its closing \n runs into the
  // next one. Keep at least one blank between an option and its description: the usage test looks
  // for names such as "-a " and "--f " with the blank included.
  return std::string(BANNER_TITLE) + BANNER_VERSION + "\n" +
         "\n"
         "Usage: tavasm [options] source [object [listing [rom [tester [error]]]]]\n"
         "       tavasm --a response-file   (its words replace the command line)\n"
         "\n"
         "Files, by position; a name not given is derived from the source name without\n"
         "its extension, and a name without an extension gets the one shown:\n"
         "  source   .asm  the file to assemble; - reads standard input (names derive from stdin)\n"
         "  object   .obj  written after a run without errors, never with -a\n"
         "  listing  .lst  giving it turns the listing on\n"
         "  rom      .txt  ROM image; giving it turns it on\n"
         "  tester   .tst  tester file; giving it turns it on\n"
         "  error    .err  always .err; written with --f; named after the object when given\n"
         "\n"
         "Option letters, combinable (-lxq), upper or lower case:\n"
         "  -a          absolute assembly: a listing and no object file\n"
         "  -b          one page header at the top of the listing, no page breaks\n"
         "  -c          fold symbol names to upper case\n"
         "  -dNAME      predefine NAME as 1; -dNAME=n or -dNAME:n as n (at most 32)\n"
         "  -g          constant generator for the immediates 4 and 8 in one-operand instructions\n"
         "  -iDIR       look for copy, include and library files in DIR too\n"
         "  -l          write a listing\n"
         "  -q          quiet: no console output but fatal errors of the macro file\n"
         "  -s          local labels and symbols into the object file's symbol table\n"
         "  -tNAME      name of the temporary macro file\n"
         "  -v          accepted, no effect\n"
         "  -x          listing with a cross-reference table\n"
         "  -z          write a ROM image\n"
         "  -?          end at once with status 0, printing nothing\n"
         "Letters after -- (case matters but for f):\n"
         "  --f         write an error file\n"
         "  --d         debug: core version line, pass conflicts shown, macro file kept\n"
         "  --s         no page headers in the listing, time stamp 0 in the object file\n"
         "  --t         write a tester file\n"
         "\n"
         "Long options, as whole words:\n"
         "  --help             print this summary and end with status 0\n"
         "  --version          print tavasm VERSION, then the banner, and end with status 0\n"
         "  --deps FILE        after a successful run write FILE, make rules naming the\n"
         "                     object (with -a the listing), the source, every copy and\n"
         "                     include file and every macro library read\n"
         "  --diagnostics=gnu  also write each diagnostic as PATH:LINE: error: TEXT (or\n"
         "                     warning:) to standard error, with the path opened; not\n"
         "                     silenced by -q\n"
         "  --fatal-warnings   warnings fail the run: status 1 and no object file\n"
         "  --limit-lines=N    stop a run that reads more than N source lines in one pass\n"
         "                     (each line of a copy file, loop body or macro expansion\n"
         "                     counts); 0: no bound; default 100000000\n"
         "\n"
         "Environment: A_DIR holds more include directories, separated by ; or blanks;\n"
         "they are searched after the directory of the including file and the -i ones.\n"
         "Exit status: 0 success, 1 errors in the source or a fatal condition.\n";
}

// The number appears twice, alone on the first line and again within the banner line, so
// VERSION_NUMBER and BANNER_VERSION must agree. The test wants the number in BANNER_VERSION with a
// blank on either side.
std::string version_text() {
  // Title and version are joined with nothing between them, so the gap seen in the banner line has
  // to come from the constants. No \n is added after BANNER_NOTICE either; the final line break
  // that the test expects must be part of the notice.
  return std::string("tavasm ") + VERSION_NUMBER + "\n" + BANNER_TITLE + BANNER_VERSION + "\n" + BANNER_NOTICE;
}
