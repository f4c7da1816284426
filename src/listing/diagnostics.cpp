// Diagnostics: the pending message of a statement and its printing, and the
// user-message directives .EMSG, .WMSG and .MMSG.
#include "listing/diagnostics.h"

#include "base/format.h"
#include "base/format.h"
#include "driver/assembler.h"
#include "driver/statement_record.h"
#include "listing/gnu_diagnostics.h"

namespace {

// The high byte of a code tells the two kinds apart: 0x001F has 0x00 there and is a warning,
// 0x0B03 has 0x0B and is an error.
bool is_error(uint16_t code) { return (code >> 8) != 0; }

void write_error_file(Assembler& as, std::string_view text) {
  if (as.options.error_file_enabled && as.files.error_stream) as.files.error_stream->write(text);
}

std::string located(const Assembler& as, std::string_view text) {
  const InputFrame& file = as.source.input.top();
  return strprintf("\"%s\", line %u:  %.*s\n", file.file_name.c_str(), file.line,
                   static_cast<int>(text.size()), text.data());
}

// The "LAST ERROR AT" chain: each message in the listing names the one before.
void write_last_error_line(Assembler& as) {
  if (!as.files.listing_stream || as.diag.last_error_line == 0) return;
  listing_write_line(as, strprintf("LAST ERROR AT %c%u\n", as.diag.last_error_letter, as.diag.last_error_line));
}

void set_last_error(Assembler& as) {
  as.diag.last_error_letter = as.source.input.top().file_letter;
  as.diag.last_error_line = as.source.input.top().line;
}

}  // namespace

// Assigning a fresh object drops the pending message and the last-error position along with the
// counts.
void begin_diagnostics_pass(Diagnostics& d) { d = Diagnostics{}; }

void report_message(Assembler& as, MsgCode code) {
  if (as.pass.pass_one) {
    ++as.diag.pass1_reports;
    return;
  }
  if (as.diag.pending && (is_error(as.diag.pending_code) || !is_error(code))) return;
  as.diag.pending_code = code;
  as.diag.pending = true;
  as.diag.pending_subject.clear();
}

void report_message_about(Assembler& as, MsgCode code, std::string_view subject) {
  report_message(as, code);
  // Taken now (report_message clears the subject), or pending already
  // with nothing named: the first subject stays.
  if (as.diag.pending && as.diag.pending_code == code && as.diag.pending_subject.empty()) {
    as.diag.pending_subject = subject;
  }
}

void flush_message(Assembler& as) {
  if (as.pass.pass_one) {
    as.diag.pending = false;
    return;
  }
  as.say(as.source.line);
  write_error_file(as, as.source.line);
  if (as.diag.pending) {
    if (is_error(as.diag.pending_code)) {
      ++as.diag.error_count;
    } else {
      ++as.diag.warning_count;
    }
    std::string_view text = message_text(as.diag.pending_code);
    if (as.files.listing_stream) {
      listing_write_line(as, strprintf(" *********  %.*s\n", static_cast<int>(text.size()), text.data()));
    }
    std::string line = located(as, text);
    as.say(line);
    write_error_file(as, line);
    write_gnu_line(as, is_error(as.diag.pending_code) ? "error" : "warning", text, as.diag.pending_subject);
    as.diag.pending = false;
  }
  write_last_error_line(as);
  set_last_error(as);
  as.say("\n");
}

namespace {

struct UserMessage {
  const char* listing_format;
  const char* console_format;
  bool counts_error;
  bool counts_warning;
  bool chains;  ///< takes part in the LAST ERROR AT chain
};

// By UserMessageKind.
constexpr UserMessage user_messages[] = {
    {" ********* USER ERROR  -  %s\n", "\"%s\" line %u: ** USER ERROR **\n  %s\n\n", true, false, true},
    {" ********* USER WARNING  -  %s\n", "\"%s\" line %u: ** USER WARNING **\n  %s\n\n", false, true, true},
    {" ********* USER MESSAGE  -  %s\n", "\"%s\" line %u: ** USER MESSAGE **\n  %s\n\n", false, false, false},
};

}  // namespace

// The statement's line comes first, as its row's policy lists it (.wmsg
// as a source line, .emsg and .mmsg under the directive-listing switch),
// then the message line, which the listing shows whether or not it shows
// the statement's line.
void directive_emsg(Assembler& as, Statement& st) {
  const UserMessage& um = user_messages[st.variant];
  next_token(as);
  std::string text = " ";
  if (as.scan.token_kind == TOK_STRING) {
    text = as.scan.token_string;
  } else {
    report_message(as, MSG_STRING_REQUIRED);
  }
  if (as.files.listing_stream && as.listing.listing_due) {
    list_statement(as, st);
    listing_write_line(as, strprintf(um.listing_format, text.c_str()));
    if (um.chains) {
      write_last_error_line(as);
      set_last_error(as);
    }
  }
  const InputFrame& file = as.source.input.top();
  as.say(strprintf(um.console_format, file.file_name.c_str(), file.line, text.c_str()));
  write_gnu_line(as, um.counts_error ? "error" : um.counts_warning ? "warning" : "note", text);
  if (um.counts_error) ++as.diag.error_count;
  if (um.counts_warning) ++as.diag.warning_count;
}
