// Reporting diagnostics: one pending message per statement, printed after
// the statement's listing line to the listing, the console and the error
// file; the error and warning counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "listing/messages.h"

struct Assembler;
struct Statement;

struct Diagnostics {
  bool pending = false;
  MsgCode pending_code = MSG_NONE;
  std::string pending_subject;  ///< what the pending message is about, for --diagnostics=gnu
  int error_count = 0;
  int warning_count = 0;
  char last_error_letter = ' ';
  uint32_t last_error_line = 0;  ///< 0: no message printed yet
  /// Messages that pass 1 raised and dropped, counted over the pass: a
  /// statement during which the count stays put raised none.
  uint32_t pass1_reports = 0;
};

/// Each pass counts its own messages (only pass 2 reports any).
void begin_diagnostics_pass(Diagnostics& d);
/// Records a message for the current statement (pass 2 only; pass 1 only
/// counts it): the first error wins, an error displaces a pending warning.
void report_message(Assembler& as, MsgCode code);
/// The same, naming what the message is about (an operation, a file) for
/// the lines of --diagnostics=gnu, when this message becomes the pending one.
void report_message_about(Assembler& as, MsgCode code, std::string_view subject);
/// Prints the pending message after the statement's listing line.
void flush_message(Assembler& as);

/// The variant of the .emsg, .wmsg and .mmsg rows.
enum UserMessageKind : uint8_t { USER_ERROR = 0, USER_WARNING = 1, USER_MESSAGE = 2 };

void directive_emsg(Assembler& as, Statement& st);
