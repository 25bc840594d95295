// Fatal failures and the process exit codes.
//
// A fatal condition is never returned up the call chain: the code that
// meets it calls fail(), which throws FatalError.  Only the entry point
// catches it; there the message is printed, the open files are closed and
// the work area released, exactly as if the process had ended on the spot.
#pragma once

namespace dezek {

enum class FailKind { silent, write_error, read_error, open_error, close_error, no_memory, broken_archive };

// Exit codes of the process.
constexpr int EXIT_OK = 0;
constexpr int EXIT_WARNING = 1;       // unknown method, encrypted, cannot create, no files
constexpr int EXIT_FATAL = 2;         // open, read, close, broken or bad archive
constexpr int EXIT_CRC = 3;           // a file failed its CRC check
constexpr int EXIT_WRITE = 5;         // writing output (or reading its packed data) failed
constexpr int EXIT_USAGE = 7;         // unknown command letter
constexpr int EXIT_MEMORY = 8;        // the work area could not be allocated
constexpr int EXIT_USER_BREAK = 255;  // the user declined to insert a volume

struct FatalError {
  FailKind kind;
  int exit_code;
};

// The text printed after "Program aborted", or nullptr for silent.
const char* fail_message(FailKind kind);

[[noreturn]] void fail(FailKind kind, int exit_code);

}  // namespace dezek
