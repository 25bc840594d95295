// The dezek command: the engine's events rendered as the console shows
// them, the volume question asked on standard input, and the outcome of a
// run turned into its summary line and exit code.
#pragma once

namespace dezek {

// The whole process: banner, command line, one command.  Returns the exit
// code.
int run_program(int argc, const char* const* argv);

}  // namespace dezek
