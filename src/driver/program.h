// The state of one run of dezek, gathered in one record so that the
// commands, the header reader and the failure path all work on named data
// instead of scattered globals, and so that tests can drive a whole run.
#pragma once

#include <cstdint>
#include <cstdio>

#include "archive/headers.h"
#include "decompressor/work_area.h"
#include "driver/command_line.h"
#include "driver/failure.h"

namespace dezek {

struct OutputSink {
  int output_fd = -1;
  bool discard_output = false;
  uint32_t output_crc = 0;
};

struct Program {
  Settings settings;
  WorkArea work;
  int exit_status = EXIT_OK;
  MainHeader main_header;
  FileHeader file_header;
  ArchiveCursor cursor;
  OutputSink sink;
};

constexpr unsigned SHUTDOWN_RELEASE = 1;
constexpr unsigned SHUTDOWN_CLOSE_FILES = 2;

// Closes what is still open (results unchecked, nothing deleted) and/or
// releases the work area and prints the final line break.
void shutdown(Program& program, unsigned options);

// The whole process: banner, work area, command line, one command.
// Returns the exit code.
int run_program(int argc, const char* const* argv);

}  // namespace dezek
