// Pass control.
#include "driver/passes.h"

#include "driver/assembler.h"
#include "driver/statement.h"
#include "listing/format.h"

namespace {

void begin_pass1(Assembler& as) {
  as.say(" PASS 1\n");
  as.pass.pass_one = true;
  as.sections.location_counter = 0;
  as.target.cycle_count = 0;
  as.pass.end_seen = false;
  define_predefinitions(as);
  open_temp_macro_file(as);
  begin_pass1_sections(as);
}

void reset_source_for_pass2(Assembler& as) {
  SourceState& src = as.source;
  close_copy_files(as);
  src.input_stream = src.main_stream.get();
  src.main_stream->seek(0);
  src.current_file_name = as.options.source_name;
  src.current_file_letter = ' ';
  src.next_file_letter = 'A';
  src.current_line = 0;
  src.list_source = as.options.listing_enabled;
}

void reset_listing_for_pass2(Assembler& as) {
  ListingState& l = as.listing;
  l.page_number = 0;
  l.lines_on_page = 0x8000;
  l.title.clear();
  l.list_counter = 1;
  l.list_all = l.byte_one_line = l.word_one_line = l.long_one_line = false;
  l.hide_macro_lines = l.string_one_line = false;
}

void begin_pass2(Assembler& as) {
  as.say(" PASS 2\n");
  reset_source_for_pass2(as);
  as.pass.pass_one = false;
  reset_listing_for_pass2(as);
  as.pass.end_seen = false;
  as.scan.subst_suppressed = true;
  as.macro.macro_depth = -1;
  as.cond.cond_depth = -1;
  as.cond.loop_depth = -1;
  as.diag = Diagnostics{};
  as.macro.invocation_count = 0;
  as.macro.current_invocation = 0;
  for (Symbol& s : as.symbols.symbol_store) {
    if (s.state & SYM_DEFINED) s.flags &= static_cast<uint16_t>(~F_DEFINED_THIS_PASS);
  }
  define_predefinitions(as);
  begin_pass2_sections(as);
  as.symbols.operation_table.remove_if(
      [](const Operation* op) { return op->entry_kind == ENTRY_MACRO || op->entry_kind == ENTRY_LIBRARY_MACRO; });
  open_temp_macro_file(as);
  select_section(as, SECTION_TEXT, ".text");
}

void finish_pass2(Assembler& as) {
  save_section_state(as);
  if (as.cond.cond_depth != -1 || as.macro.macro_depth != -1) {
    report_message(as, MSG_W_BLOCK_OPEN_AT_END_OF_FILE);
    flush_message(as);
  }
  finish_sections(as);
  print_run_summary(as);
  if (as.files.listing_stream) {
    as.files.listing_stream->close();
    as.files.listing_stream.reset();
  }
  if (as.files.tester_stream) {
    as.files.tester_stream->close();
    as.files.tester_stream.reset();
  }
  if (!as.options.debug_mode) remove_temp_macro_file(as);
  as.pass.run_failed = as.diag.error_count > 0;
}

void print_undefined_symbols(Assembler& as) {
  bool first = true;
  for (int bucket = 0; bucket < HASH_BUCKETS; ++bucket) {
    for (Symbol* s = as.symbols.symbol_table.head(bucket); s; s = s->next) {
      if (s->state != SYM_REFERENCED || (s->flags & F_IN_OBJECT)) continue;
      if (first) {
        first = false;
        new_page(as);
        listing_write(as, "The following symbols are undefined:\n");
        as.say("The following symbols are undefined:\n");
        ++as.listing.lines_on_page;
      }
      std::string line = "  " + s->name + "\n";
      listing_write_line(as, line);
      as.say(line);
    }
  }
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
  if (errors || warnings) to_error_file(strprintf("\n%s: ", as.options.source_name.c_str()));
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
}

void run_statements(Assembler& as) {
  while (!as.pass.end_seen) {
    fetch_line(as);
    if (as.pass.end_of_source) break;
    process_statement(as);
  }
}

bool run_passes(Assembler& as) {
  begin_pass1(as);
  run_statements(as);
  close_local_block(as);
  begin_pass2(as);
  run_statements(as);
  finish_pass2(as);
  if (as.pass.run_failed) as.say("\nErrors in source - Assembler Aborted\n\n");
  return !as.pass.run_failed;
}
