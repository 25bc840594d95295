// The ways a run of the engine can fail as a whole.
//
// A failure is never returned up the call chain: the code that meets it
// calls fail(), which throws EngineError.  Each entry point of the engine
// (an extraction, a listing, a library call) catches it, closes what it had
// open and returns it as its outcome; it never prints, and what the failure
// means to a user (a message, an exit code) is its caller's business.
#pragma once

#include <cerrno>
#include <cstdint>

namespace dezek {

enum class Failure {
  none,
  open_error,             // the archive could not be opened
  read_error,             // reading the archive failed
  close_error,            // closing the archive or an output file failed
  write_error,            // writing output failed (or a stored file's data could not be read)
  no_memory,              // the decoder's work area could not be allocated
  bad_archive,            // the file is not an archive
  broken_archive,         // a block header is too short to be one, or reading strictly met damage
  first_volume_required,  // a solid archive was entered at a later volume
  encrypted_in_solid,     // an encrypted file in a solid archive: nothing after it can be unpacked
  volume_declined,        // the next volume was needed and the answer was to stop
  unusable_code_page,     // the code page asked for MS-DOS names cannot be used
};

struct EngineError {
  Failure failure;
  // The system's reason (an errno value) for a failure of the system's
  // calls, 0 for the others.
  int system_error = 0;
  // Where in the volume being read the damage that failed the run is, -1
  // when the failure is not tied to a place.
  int64_t offset = -1;
};

// Whether `failure` comes from a call into the system, whose errno says why.
constexpr bool system_failure(Failure failure) {
  return failure == Failure::open_error || failure == Failure::read_error ||
         failure == Failure::close_error || failure == Failure::write_error;
}

// A system failure takes errno as it stands when fail() is called: the code
// that fails calls it straight after the call that failed.
[[noreturn]] inline void fail(Failure failure) {
  throw EngineError{failure, system_failure(failure) ? errno : 0};
}

// A failure met at `offset` of the volume being read.
[[noreturn]] inline void fail_at(Failure failure, int64_t offset) { throw EngineError{failure, 0, offset}; }

}  // namespace dezek
