#include "driver/exit_codes.h"

namespace dezek {

int exit_code_of(Failure failure) {
  switch (failure) {
    case Failure::none: return EXIT_OK;
    case Failure::write_error: return EXIT_WRITE;
    case Failure::no_memory: return EXIT_MEMORY;
    case Failure::volume_declined: return EXIT_USER_BREAK;
    // No code was set aside for an unusable code page; it is a warning
    // about the run as a whole, given before anything is written.
    case Failure::unusable_code_page: return EXIT_WARNING;
    case Failure::open_error:
    case Failure::read_error:
    case Failure::close_error:
    case Failure::bad_archive:
    case Failure::broken_archive:
    case Failure::first_volume_required:
    case Failure::encrypted_in_solid: return EXIT_FATAL;
  }
  return EXIT_FATAL;
}

const char* abort_message(Failure failure) {
  switch (failure) {
    case Failure::write_error: return "Write error. Disk full ?";
    case Failure::read_error: return "Read error";
    case Failure::open_error: return "File open error";
    case Failure::close_error: return "File close error";
    case Failure::no_memory: return "Not enough memory";
    case Failure::broken_archive: return "Broken archive";
    default: return nullptr;
  }
}

}  // namespace dezek
