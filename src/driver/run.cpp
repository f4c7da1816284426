// The run driver: start-up, the run's files, the passes and the end of the run.
#include "driver/run.h"

#include <new>

#include "base/fatal.h"
#include "base/format.h"
#include "base/output_file.h"
#include "driver/assembler.h"
#include "driver/command_line.h"
#include "driver/dependency_file.h"
#include "driver/directives.h"
#include "driver/passes.h"
#include "expr/builtins.h"
#include "listing/gnu_diagnostics.h"
#include "output/rom_image.h"
#include "sections/object_file.h"
#include "symbols/predefined.h"

namespace {

std::string time_text(const std::tm& t) {
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return strprintf("%s %s %02d %02d:%02d:%02d %4d\n", days[(t.tm_wday % 7 + 7) % 7], months[(t.tm_mon % 12 + 12) % 12],
                   t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
}

// The time stamp of the object file and the date of the listing. A build
// that sets SOURCE_DATE_EPOCH (seconds since 1970) gets that time, shown in
// UTC, so that the same sources give the same bytes on any machine at any
// hour. It must fit the object's 32-bit time stamp; a value that is no such
// number ends the run before any file is touched.
void take_run_time(Assembler& as) {
  std::optional<std::string> epoch = as.host.get_env("SOURCE_DATE_EPOCH");
  if (!epoch) {
    as.pass.run_time = as.host.now();
    as.pass.run_time_text = time_text(as.host.local_time(as.pass.run_time));
    return;
  }
  std::optional<uint64_t> seconds = parse_decimal(*epoch);
  if (!seconds || *seconds > UINT32_MAX) {
    throw FatalError{strprintf("\n>> invalid SOURCE_DATE_EPOCH : %s\n", epoch->c_str())};
  }
  as.pass.run_time = static_cast<int64_t>(*seconds);
  as.pass.run_time_text = time_text(as.host.utc_time(as.pass.run_time));
}

std::string write_failure(const char* what, const std::string& name) {
  return strprintf("\n>> cannot write %s file : %s\n", what, name.c_str());
}

std::unique_ptr<InputStream> stdin_source(Host& host) {
  std::optional<std::string> text = host.read_standard_input();
  if (!text) return nullptr;
  return std::make_unique<InputStream>(std::move(*text));
}

// The error file is the record of the run and is written in place; the
// listing and the tester file appear under their names only when complete.
void open_run_files(Assembler& as) {
  Options& o = as.options;
  if (o.error_file_enabled) {
    as.files.error_stream =
        OutputFile::open(as.host, o.error_name, OutputFile::OUTPUT_IN_PLACE, write_failure("error", o.error_name));
    if (!as.files.error_stream) {
      throw FatalError{strprintf("\n>> cannot open output file : %s\n", o.error_name.c_str())};
    }
  }
  std::unique_ptr<InputStream> source =
      o.source_from_stdin ? stdin_source(as.host) : open_main_source(as.host, o.source_name);
  if (source && !o.source_from_stdin) as.source.opened_files.add(o.source_name);
  if (!source) {
    std::string text = strprintf("\n>> cannot open source file : %s\n", o.source_name.c_str());
    if (as.files.error_stream) as.files.error_stream->write(text);
    throw FatalError{text};
  }
  as.source.input.open_main(std::move(source), o.include_dirs[0]);
  if (o.listing_enabled) {
    // Written a line at a time, up to millions of lines: passed on in blocks.
    as.files.listing_stream = OutputFile::open(as.host, o.listing_name, OutputFile::OUTPUT_RENAMED,
                                               write_failure("listing", o.listing_name), OutputFile::BLOCK_SIZE);
    if (!as.files.listing_stream) {
      as.say(strprintf("\n>> cannot open listing file : %s\n", o.listing_name.c_str()));
      o.listing_enabled = false;
    }
  }
  if (o.tester_enabled) {
    as.files.tester_stream = OutputFile::open(as.host, o.tester_name, OutputFile::OUTPUT_RENAMED,
                                              write_failure("tester", o.tester_name));
    if (!as.files.tester_stream) {
      as.say(strprintf("\n>> cannot open tester file : %s\n", o.tester_name.c_str()));
      o.tester_enabled = false;
    }
  }
}

// What file a name stands for: the file it opens when there is one; else
// the directory it would be made in with its last part, so that "o.obj" and
// "./o.obj" meet before either exists; else the name as given.
std::string file_key(Host& host, const std::string& name) {
  if (std::optional<std::string> id = host.file_identity(name)) return "file " + *id;
  size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return "name " + name;
  if (std::optional<std::string> id = host.file_identity(dir)) return "in " + *id + "/" + last;
  return "name " + name;
}

// Two files of one run under one name lose one of them: an output written
// over the source or the response file, or over another output (a ROM image
// named like the object replaces it). Such a run stops before it writes or
// removes a file. Names are compared by the files they stand for, so
// another path or a link to the same file counts. Files read during the
// passes (copy and include files, libraries) are met after the outputs are
// open: a run finds none of its outputs there.
std::optional<int> refuse_shared_names(Assembler& as) {
  std::vector<RunFile> files = run_files(as.options);
  std::vector<std::string> keys;
  for (const RunFile& f : files) keys.push_back(file_key(as.host, *f.name));
  for (size_t later = 0; later < files.size(); ++later) {
    if (!files[later].written) continue;
    for (size_t earlier = 0; earlier < later; ++earlier) {
      if (keys[earlier] != keys[later]) continue;
      as.say(strprintf("\n>> output file %s is also the %s file\n", files[later].name->c_str(), files[earlier].kind));
      return 1;
    }
  }
  return std::nullopt;
}

// A build must not pick up an object file or ROM image of an earlier run
// when this one fails or is interrupted: both go before the passes, and a
// signal removes them until the run ends. With -a no object is written and
// a file of its name is left alone.
void remove_stale_outputs(Assembler& as) {
  const Options& o = as.options;
  as.files.outputs_claimed = true;
  if (!o.absolute_mode) {
    as.host.remove_file(o.object_name);
    as.host.remove_on_signal(o.object_name, true);
  }
  if (o.rom_image) {
    as.host.remove_file(o.rom_name);
    as.host.remove_on_signal(o.rom_name, true);
  }
}

// A fatal error leaves neither object file nor image.
void remove_unfinished_outputs(Assembler& as) {
  if (!as.files.outputs_claimed) return;
  if (!as.options.absolute_mode && !as.options.object_name.empty()) as.host.remove_file(as.options.object_name);
  if (as.options.rom_image && !as.options.rom_name.empty()) as.host.remove_file(as.options.rom_name);
}

// The error file must be complete before the run reports its outcome.
void finish_error_file(Assembler& as) {
  if (!as.files.error_stream) return;
  bool ok = as.files.error_stream->close();
  as.files.error_stream.reset();
  if (!ok) throw FatalError{write_failure("error", as.options.error_name)};
}

// Whatever the outcome, no temporary file is left behind (the macro file
// stays only when asked for with --d). A listing cut short by a fatal error
// is the record of the failure and is put in place; a tester file cut short
// is dropped. Past here a signal removes nothing.
void release_run_files(Assembler& as) {
  if (!as.options.debug_mode) remove_temp_macro_file(as);
  if (as.files.listing_stream) as.files.listing_stream->close();
  as.files.listing_stream.reset();
  as.files.tester_stream.reset();
  if (as.files.error_stream) as.files.error_stream->close();
  as.files.error_stream.reset();
  for (const std::string* name : {&as.options.temp_macro_name, &as.options.object_name, &as.options.rom_name}) {
    if (!name->empty()) as.host.remove_on_signal(*name, false);
  }
}

int assemble(Assembler& as, const std::vector<std::string>& raw_args) {
  std::vector<std::string> args = expand_response_file(as, raw_args);
  build_name_tables(as);
  if (std::optional<int> status = read_command_line(as, args)) return *status;
  take_run_time(as);
  if (std::optional<int> status = refuse_shared_names(as)) return *status;
  remove_stale_outputs(as);
  open_run_files(as);
  if (std::optional<std::string> a_dir = as.host.get_env("A_DIR")) add_a_dir_entries(as, *a_dir);

  // output_object_file ends the run when it fails, so past it the file is this run's.
  bool object_written = false;
  if (run_passes(as) && !as.options.absolute_mode) {
    output_object_file(as);
    object_written = true;
  }
  // Spill files are nameless scratch files that go with their sections:
  // nothing is left to remove before the image is made.
  if (as.options.rom_image && !as.pass.run_failed) {
    as.say("\n");
    const Options& o = as.options;
    if (write_rom_image(as.host, o.object_name, object_written, o.rom_name, o.quiet) != 0) as.pass.run_failed = true;
  }
  // Last, so that it never names an output a failed step did not make.
  if (!as.pass.run_failed && !as.options.deps_name.empty()) write_dependency_file(as);
  finish_error_file(as);
  if (as.pass.run_failed) {
    as.say(strprintf("\n\n Assembler run failed for %s !", as.options.source_name.c_str()));
    return 1;
  }
  as.say(strprintf("\n\n Assembler run completed for %s !", as.options.source_name.c_str()));
  return 0;
}

}  // namespace

void build_name_tables(Assembler& as) {
  as.symbols.symbol_table.clear();
  as.symbols.operation_table.clear();
  enter_directives(as.symbols);
  enter_instructions(as.symbols);
  enter_builtins(as.symbols);
  enter_registers(as);
}

int run_assembler(Assembler& as, const std::vector<std::string>& args) {
  int status;
  try {
    status = assemble(as, args);
  } catch (const FatalError& e) {
    if (!as.options.quiet || e.ignores_quiet) as.host.console_write(e.text);
    write_gnu_fatal(as, e.text);
    remove_unfinished_outputs(as);
    status = 1;
  } catch (const std::bad_alloc&) {
    as.say(">> Out of memory, Aborting\n");
    remove_unfinished_outputs(as);
    status = 1;
  }
  release_run_files(as);
  as.host.console_flush();
  return status;
}

int run_assembler(const std::vector<std::string>& args, Host& host) {
  Assembler as(host);
  return run_assembler(as, args);
}
