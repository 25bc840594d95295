// Extracting and testing: walk the archive and its further volumes, unpack
// the selected files (or, in a solid archive, every file, the ones not
// selected without output), check each against its CRC-32, and tell the
// events what happened to each.  Nothing here prints or decides exit codes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/archive_events.h"
#include "archive/failure.h"
#include "archive/headers.h"
#include "platform/byte_source.h"

namespace dezek {

struct ExtractRequest {
  std::string archive_name;
  bool test_only = false;   // t: unpack and check, write nothing
  bool full_paths = true;   // x keeps the stored folders, e only the last component
  std::string destination;  // empty, or ending in a backslash (or '/')
  // How much of the destination the user chose; what follows is a folder
  // named from elsewhere (after an archive's file name), made and entered
  // like a stored folder.
  std::size_t destination_trusted = std::string::npos;
  // The archive's name and the destination are paths of this system, used
  // as given; otherwise they are in the archive's form (dezek's command
  // line), a backslash separating.
  bool host_paths = false;
  std::vector<std::string> masks;  // which stored names to take; see selection.h
  std::string code_page = "437";   // of MS-DOS names written to disk
  // When set, decides which files to take instead of the masks.
  std::function<bool(const FileHeader& file)> select;
  // An existing file at an output name is replaced (by the new file once
  // complete); otherwise the entry is refused and the file left as it is.
  bool replace_existing = true;
  // A file whose data came out damaged stays under its name; otherwise it
  // is removed once unpacked.
  bool keep_damaged = true;
  // Walk past damage instead of stopping at it (see ArchiveWalk::tolerant).
  bool tolerant = false;
  // Not tolerating it, stop at the first damage (see ArchiveWalk::strict)
  // rather than go on as far as the format lets a walk go.
  bool strict = false;
  // Opens the volumes when they are not files on disk.
  VolumeOpener open_file;
  // Threads that unpack the files of a plain (not solid) archive; output
  // and events are the same whatever the number.  0: one per core, up to
  // eight.  1: everything on the calling thread, in the least memory.
  unsigned threads = 0;
};

// What happens to a file that is unpacked.
enum class FileAction { skipping, testing, extracting };

// What happened to a folder entry that is reported.
enum class FolderAction { skipped, tested, made };

class ExtractEvents : public ArchiveEvents {
 public:
  // The archive is open and its main header read; entries follow.
  virtual void extraction_started(const std::string& archive_name) { (void)archive_name; }
  // A folder was made on the way to an output (path in the archive's form,
  // the destination included).
  virtual void folder_made(const std::string& path) { (void)path; }
  virtual void unknown_method(const FileHeader& file) { (void)file; }
  virtual void encrypted(const FileHeader& file) { (void)file; }
  virtual void folder_entry(const FileHeader& file, FolderAction action) {
    (void)file;
    (void)action;
  }
  // The output file for `file` could not be made at `path`.
  virtual void cannot_create(const FileHeader& file, const std::string& path) {
    (void)file;
    (void)path;
  }
  // Something already exists at the output `path`, and is not replaced.
  virtual void exists(const FileHeader& file, const std::string& path) {
    (void)file;
    (void)path;
  }
  // Unpacking starts; `path` is the output path when extracting.
  virtual void file_started(const FileHeader& file, FileAction action, const std::string& path) {
    (void)file;
    (void)action;
    (void)path;
  }
  // Read tolerantly, the file's data could not all be had: its volume ended
  // early, a piece was in a missing volume, or the solid stream it
  // continues was broken before it.  Told instead of file_checked.
  virtual void file_lost(const FileHeader& file) { (void)file; }
  // The file's data came out whole and matched its CRC-32, or not.
  virtual void file_checked(const FileHeader& file, bool ok) {
    (void)file;
    (void)ok;
  }
};

// The kind of the last problem met, which decides how the run went.
enum class Problem { none, skipped_file, crc_failed };

struct ExtractOutcome {
  Failure failure = Failure::none;  // the run stopped here; the rest was not looked at
  int system_error = 0;             // the system's reason for it (errno), when it has one
  int64_t failure_offset = -1;      // where in that volume the damage it stopped at is
  std::string archive_name;         // the volume read last (the one that failed, if one did)
  long files = 0;                   // files extracted or tested; skipped ones and folders do not count
  long errors = 0;                  // files with a problem
  Problem last_problem = Problem::none;
};

ExtractOutcome extract_archive(const ExtractRequest& request, ExtractEvents& events);

}  // namespace dezek
