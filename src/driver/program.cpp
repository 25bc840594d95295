#include "driver/program.h"

#include <cstdio>
#include <cstdlib>

#include "commands/extract.h"
#include "commands/listing.h"
#include "decompressor/code_sets.h"
#include "driver/failure.h"
#include "platform/files.h"

#ifndef DEZEK_VERSION
#define DEZEK_VERSION "0"
#endif

namespace dezek {
namespace {

// Two lines after a line break and none after the second: every later
// message begins with its own "\n".
void print_banner() {
  std::printf("\nDEZEK  Zek archive extractor for Linux\nVersion " DEZEK_VERSION ", unpack method 1.5");
}

int dispatch(Program& program) {
  switch (program.settings.command) {
    case 'L':
    case 'V': list_archive(program); break;
    case 'E':
    case 'X':
    case 'T': extract_files(program); break;
    default:
      // The usage ends the run at once, without the shutdown line break;
      // the memory is still given back.
      print_usage();
      release_work_area(program.work);
      return program.settings.command == 0 ? EXIT_OK : EXIT_USAGE;
  }
  shutdown(program, SHUTDOWN_RELEASE);
  return program.exit_status;
}

}  // namespace

void shutdown(Program& program, unsigned options) {
  if (options & SHUTDOWN_CLOSE_FILES) {
    close_file(program.cursor.archive_file);
    close_descriptor(program.sink.output_fd);
  }
  if (options & SHUTDOWN_RELEASE) {
    release_work_area(program.work);
    std::printf("\n");
  }
}

int run_program(int argc, const char* const* argv) {
  Program program;
  print_banner();
  try {
    program.work = allocate_work_area();
    if (program.work.base == nullptr) fail(FailKind::no_memory, EXIT_MEMORY);
    build_code_lists();
    program.settings = parse_command_line(argc, argv);
    // Read here, checked by the commands that write names to disk.
    if (const char* page = std::getenv("DEZEK_CODEPAGE"); page != nullptr && *page != '\0')
      program.settings.code_page = page;
    return dispatch(program);
  } catch (const FatalError& error) {
    if (const char* message = fail_message(error.kind)) std::printf("\n Program aborted\n %s", message);
    shutdown(program, SHUTDOWN_CLOSE_FILES | SHUTDOWN_RELEASE);
    return error.exit_code;
  }
}

}  // namespace dezek
