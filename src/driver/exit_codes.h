// What the console makes of an engine run: the process's exit codes and
// the text a failure is shown with.
#pragma once

#include "archive/failure.h"

namespace dezek {

constexpr int EXIT_OK = 0;
constexpr int EXIT_WARNING = 1;       // unknown method, encrypted, cannot create, no files
constexpr int EXIT_FATAL = 2;         // open, read, close, broken or bad archive
constexpr int EXIT_CRC = 3;           // a file failed its CRC check
constexpr int EXIT_WRITE = 5;         // writing output (or reading its packed data) failed
constexpr int EXIT_USAGE = 7;         // unknown command letter
constexpr int EXIT_MEMORY = 8;        // the work area could not be allocated
constexpr int EXIT_USER_BREAK = 255;  // the user declined to insert a volume

int exit_code_of(Failure failure);

// The text shown after "Program aborted", or nullptr for a failure that is
// shown in a line of its own, or not at all.
const char* abort_message(Failure failure);

}  // namespace dezek
