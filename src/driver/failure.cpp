/*
 * Maps each failure kind to its console text and raises it as an exception; the exit code travels
 * inside the exception, picked by the caller and not derived from the kind.
 */
#include "driver/failure.h"

namespace dezek {

const char* fail_message(FailKind kind) {
  switch (kind) {
    case FailKind::silent: return nullptr;
    case FailKind::write_error: return "Write error. Disk full ?";
    case FailKind::read_error: return "Read error";
    case FailKind::open_error: return "File open error";
    case FailKind::close_error: return "File close error";
    case FailKind::no_memory: return "Not enough memory";
    case FailKind::broken_archive: return "Broken archive";
  }
  return nullptr;
}

void fail(FailKind kind, int exit_code) { throw FatalError{kind, exit_code}; }

}  // namespace dezek
