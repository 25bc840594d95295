// The e, x and t commands: walk the archive and its further volumes,
// unpack the selected files (or, in a solid archive, every file, the ones
// not selected without output), check each against its CRC-32, and report.
#pragma once

#include "driver/program.h"

namespace dezek {

// Runs the command in program.settings.command ('E', 'X' or 'T') to its
// summary.  Conditions that are not fatal are recorded in exit_status;
// fatal ones end the run through fail().
void extract_files(Program& program);

}  // namespace dezek
