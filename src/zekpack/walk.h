// Turns the files and folders named on the command line into the list of
// entries to archive, before anything is written: a missing or unreadable
// input is found here and stops the run while no output exists yet.  A
// file too large to store is refused here, before it is read, and the rest
// is archived without it.
//
// Folders are walked depth first, each folder's entries sorted by name, so
// the same tree always gives the same archive.  Every folder gets an entry
// of its own when its path has no capitals (see names.h); one whose path has
// capitals is re-created by readers from the files inside it, so an empty
// one is left out with a warning.  Symbolic links, devices, sockets and
// pipes are left out with a warning, and so are names that cannot be stored.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dezek::zekpack {

struct PlannedEntry {
  std::string disk_path;  // where to read it
  std::string name;       // the stored name, backslash separated
  bool directory = false;
  uint64_t size = 0;
  uint32_t file_time = 0;  // MS-DOS date and time
  uint8_t host_os = 0;
  uint32_t attributes = 0;
};

// Files larger than this cannot be stored: a header's sizes are 32-bit.
constexpr uint64_t MAX_FILE_SIZE = 0xFFFFFFFFu;

struct WalkOptions {
  std::string base_dir;               // inputs are read relative to it
  std::vector<std::string> excluded;  // paths not to archive (the archive's own volumes)
  const uint32_t* fixed_time = nullptr;
  uint32_t creation_mode = 0644;  // of a new file in this process (see host_fields)
};

// A problem that stops the run.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Warn = std::function<void(const std::string&)>;

// The entries for `inputs`, in archive order, without duplicates.  Throws
// InputError for an input that is missing or cannot be read.  A file too
// large to store is left out and told to `refuse`; things left out by
// choice (links, special files) are told to `warn`.
std::vector<PlannedEntry> plan_entries(const std::vector<std::string>& inputs, const WalkOptions& options,
                                       const Warn& warn, const Warn& refuse);

}  // namespace dezek::zekpack
