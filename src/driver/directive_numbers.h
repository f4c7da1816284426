// Directive numbers: the row of a directive in the directive table, kept in
// the directive's operation-table entry. A leaf header, so that the
// operation table holds the number without knowing the table or its
// handlers.
#pragma once

#include <cstdint>

/// Rows 0 to 91; a number without an enumerator has no name and no handlers.
constexpr int DIRECTIVE_COUNT = 92;

/// One enumerator per number that has a name. Names sharing a number share
/// the enumerator: .WORD and .INT are DIR_WORD, .SET and .EQU DIR_SET,
/// .GLOBL and .GLOBAL DIR_GLOBAL, and each "$" spelling its "." twin.
enum DirectiveNumber : uint8_t {
  DIR_NONE = 0,  ///< not a directive
  DIR_ALIGN = 3, DIR_EVEN = 4, DIR_SPACE = 5, DIR_BYTE = 7, DIR_WORD = 8, DIR_LONG = 9, DIR_FIELD = 10,
  DIR_FLOAT = 11, DIR_DOUBLE = 13, DIR_STRING = 14,
  DIR_TEXT = 15, DIR_DATA = 16, DIR_SECT = 17, DIR_BSS = 18, DIR_ASECT = 19,
  DIR_LABEL = 20, DIR_STRUCT = 21, DIR_ENDSTRUCT = 22, DIR_TAG = 23,
  DIR_SET = 24, DIR_GLOBAL = 25, DIR_REF = 26, DIR_DEF = 27,
  DIR_COPY = 28, DIR_INCLUDE = 29, DIR_OPTION = 30,
  DIR_MLIST = 31, DIR_MNOLIST = 32, DIR_FCLIST = 33, DIR_FCNOLIST = 34,
  DIR_SSLIST = 35, DIR_SSNOLIST = 36, DIR_DRLIST = 37, DIR_DRNOLIST = 38,
  DIR_LIST = 39, DIR_NOLIST = 40, DIR_PAGE = 41, DIR_TITLE = 42, DIR_LENGTH = 43, DIR_WIDTH = 44, DIR_TAB = 45,
  DIR_END = 46, DIR_LINE = 47, DIR_FILE = 48, DIR_ASG = 49, DIR_EVAL = 50,
  DIR_SYM = 51, DIR_STAG = 52, DIR_UTAG = 53, DIR_ETAG = 54, DIR_MEMBER = 55, DIR_EOS = 56,
  DIR_FUNC = 57, DIR_ENDFUNC = 58, DIR_BLOCK = 59, DIR_ENDBLOCK = 60,
  DIR_IF = 61, DIR_ELSE = 62, DIR_ELSEIF = 63, DIR_ENDIF = 64, DIR_LOOP = 65, DIR_ENDLOOP = 66, DIR_BREAK = 67,
  DIR_MACRO = 68, DIR_MLIB = 69, DIR_ENDM = 70, DIR_VAR = 71, DIR_MEXIT = 72,
  DIR_EMSG = 73, DIR_WMSG = 74, DIR_MMSG = 75,
  DIR_USECT = 76, DIR_NEWBLOCK = 79, DIR_SETSYM = 80, DIR_SETSECT = 81, DIR_GLOBREG = 84, DIR_SBLOCK = 89,
  DIR_TEST = 91,
};
