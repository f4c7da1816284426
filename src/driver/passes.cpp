// Pass control.
#include "driver/passes.h"

#include "base/fatal.h"
#include "base/format.h"
#include "driver/assembler.h"
#include "driver/statement.h"
#include "listing/cross_reference.h"

namespace {

// Every subsystem sets itself up for the pass; pass 2 then starts again in .text.
void begin_pass(Assembler& as, bool pass_one) {
  as.say(pass_one ? " PASS 1\n" : " PASS 2\n");
  // The mode is set before the subsystems set themselves up, since those that take the whole
  // Assembler are not told the pass in any other way.
  as.pass.pass_one = pass_one;
  // run_statements loops until this flag is set, so an end directive met in pass 1 would leave
  // pass 2 without a single line if the flag were not cleared here.
  as.pass.end_seen = false;
  as.limits.lines_read = 0;
  begin_source_pass(as);
  begin_scan_pass(as.scan);
  begin_subst_pass(as);
  begin_listing_pass(as.listing, pass_one);
  begin_diagnostics_pass(as.diag);
  begin_cond_pass(as.cond);
  begin_symbols_pass(as);
  begin_sections_pass(as);
  begin_struct_pass(as.structs);
  begin_macro_pass(as);
  begin_debug_pass(as);
  begin_target_pass(as.target, pass_one);
}

// Closes a complete output, which puts it in place; one that cannot be
// finished ends the run.
void finish_output(std::unique_ptr<HostFile>& file, const char* what, const std::string& name) {
  // A listing or tester file that was not asked for, or that could not be opened, has no stream
  // and needs no finishing.
  if (!file) return;
  bool ok = file->close();
  // The stream goes before the throw, so release_run_files, which runs after the error is caught,
  // does not close it a second time.
  file.reset();
  if (!ok) throw FatalError{strprintf("\n>> cannot write %s file : %s\n", what, name.c_str())};
}

void finish_pass2(Assembler& as) {
  save_section_state(as);
  // Both values are -1 when nothing is open. The message is flushed at once because no
  // end_statement follows to do it, and it comes before the summary prints the counts.
  if (as.cond.block_top() != -1 || as.macro.macro_depth != -1) {
    report_message(as, MSG_W_BLOCK_OPEN_AT_END_OF_FILE);
    flush_message(as);
  }
  finish_sections(as);
  // The summary writes to the listing, so it must come before the listing is closed below.
  print_run_summary(as);
  finish_output(as.files.listing_stream, "listing", as.options.listing_name);
  finish_output(as.files.tester_stream, "tester", as.options.tester_name);
  if (!as.options.debug_mode) remove_temp_macro_file(as);
  // With no errors and one warning the run fails only under --fatal-warnings; one error fails it
  // in either case.
  as.pass.run_failed = as.diag.error_count > 0 || (as.options.fatal_warnings && as.diag.warning_count > 0);
}

void print_undefined_symbols(Assembler& as) {
  bool first = true;
  for_each_symbol_in_bucket_order(
      as.symbols, [](const Symbol& s) { return s.state == SYM_REFERENCED && !(s.flags & F_IN_OBJECT); },
      [&](const Symbol& s) {
        // The heading waits for the first match, so a run without undefined symbols gets neither a
        // new page nor a heading.
        if (first) {
          first = false;
          new_page(as);
          listing_write(as, "The following symbols are undefined:\n");
          as.say("The following symbols are undefined:\n");
          ++as.listing.lines_on_page;
        }
        std::string line = "  " + s.name + "\n";
        listing_write_line(as, line);
        as.say(line);
      });
  listing_check_page(as);
}

const char* plural(int count, const char* one, const char* many) { return count == 1 ? one : many; }

}  // namespace

void print_run_summary(Assembler& as) {
  print_undefined_symbols(as);
  int errors = as.diag.error_count;
  int warnings = as.diag.warning_count;
  bool error_file = as.options.error_file_enabled && as.files.error_stream;
  auto to_error_file = [&](const std::string& text) {
    if (error_file) as.files.error_stream->write(text);
  };
  // The source name introduces the counts in the error file, and a run without errors and warnings
  // adds nothing there.
  if (errors || warnings) to_error_file(strprintf("\n%s: ", as.options.source_name.c_str()));
  // A clean run prints no counts on the console, while the listing gets them in every case. One
  // warning alone gives "No Errors, 1 Warning" on the console, but only "1 Warning" after the
  // source name in the error file.
  if (errors == 0) {
    if (warnings) as.say("\n No Errors, ");
    listing_write(as, "\n No Errors, ");
  } else {
    const char* word = plural(errors, "Error", "Errors");
    as.say(strprintf("\n %d %s, ", errors, word));
    to_error_file(strprintf(" %d %s, ", errors, word));
    listing_write(as, strprintf("\n %d %s, ", errors, word));
  }
  if (warnings == 0) {
    if (errors) {
      as.say(" No Warnings\n");
      to_error_file(" No Warnings");
    }
    listing_write(as, " No Warnings\n");
  } else {
    std::string line = strprintf("%d %s\n", warnings, plural(warnings, "Warning", "Warnings"));
    as.say(line);
    to_error_file(line);
    listing_write(as, line);
  }
  if (as.options.cross_reference) print_cross_reference(as);
}

void run_statements(Assembler& as) {
  while (!as.pass.end_seen) {
    fetch_line(as);
    // The end of the source shows only after a fetch, and then there is no line to process.
    if (as.pass.end_of_source) break;
    process_statement(as);
  }
}

bool run_passes(Assembler& as) {
  begin_pass(as, true);
  run_statements(as);
  close_local_block(as);
  begin_pass(as, false);
  run_statements(as);
  finish_pass2(as);
  if (as.pass.run_failed) {
    as.say(as.diag.error_count > 0 ? "\nErrors in source - Assembler Aborted\n\n"
                                   : "\nWarnings in source with --fatal-warnings - Assembler Aborted\n\n");
  }
  return !as.pass.run_failed;
}
