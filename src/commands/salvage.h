// Salvaging: a new, sound archive holding every file of a damaged one that
// tests sound.  The archive is read past its damage (see ArchiveWalk's
// tolerant walk); each file is unpacked to check it, and its packed data,
// as it is read, is copied as it is, with no packing again, behind a
// header written anew (its pieces joined, its check value computed).  A
// file that does not test sound is left out.  Of a solid archive only the
// sound front of the stream is kept: a compressed file after one left out
// would lack the history its data refers to.  The new archive is written
// under a temporary name and renamed into place when complete.
#pragma once

#include <string>

#include "archive/archive_events.h"
#include "archive/failure.h"
#include "archive/headers.h"
#include "platform/byte_source.h"

namespace dezek {

struct SalvageRequest {
  std::string archive_name;       // a path of this system, as the volumes' names
  std::string output;             // the new archive's path (host form)
  bool replace_existing = false;  // an existing file at `output` may be replaced
  VolumeOpener open_file;         // opens the volumes when they are not files on disk
};

class SalvageEvents : public ArchiveEvents {
 public:
  // `file` is the header written, with `broken` as its first piece's was:
  // when set, the name, date and attributes were carried over from a
  // header that failed its check.
  virtual void file_saved(const FileHeader& file) { (void)file; }
  virtual void file_left_out(const FileHeader& file) { (void)file; }
};

enum class SalvageEnd {
  written,         // the new archive is in place
  output_exists,   // something is at `output` and was not to be replaced
  output_guarded,  // `output` is the archive being read, or one of its volumes
  output_failed,   // the new archive could not be written
};

struct SalvageOutcome {
  Failure failure = Failure::none;  // reading failed as a whole; nothing was written
  int system_error = 0;             // the system's reason for it (errno), when it has one
  SalvageEnd end = SalvageEnd::written;
  long saved = 0;
  long left_out = 0;
};

SalvageOutcome salvage_archive(const SalvageRequest& request, SalvageEvents& events);

}  // namespace dezek
