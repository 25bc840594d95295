// A new file written under a temporary name beside its target and renamed
// into place only when it is complete: a run that fails leaves no partial
// file behind, and a reader never sees one half written.  The target is
// never a file that is guarded (the archive being read, its volumes), and
// an existing one is replaced only when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_tree.h"

namespace dezek {

struct NewFile {
  std::string target;  // the name it gets when complete (host form)
  std::string temp;    // the name it has meanwhile
  int fd = -1;

  NewFile() = default;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();  // removes the temporary file when not finished
};

// Starts `file` for `target`; false when no temporary file can be made
// beside it.
bool begin_new_file(NewFile& file, const std::string& target);

// Writes `length` bytes at `offset`; false when they did not all fit.
bool write_new_file(NewFile& file, int64_t offset, const uint8_t* data, std::size_t length);

// Cuts the file back to `size` bytes.
bool truncate_new_file(NewFile& file, int64_t size);

// What finishing found in the way.
enum class FinishResult { done, exists, guarded, not_a_file, failed };

// Closes the file and renames it to its target.  An existing target is
// replaced only with `replace`, only when it is a file or a symlink (the
// link itself, never what it leads to), and never when it is one of
// `guarded`.
FinishResult finish_new_file(NewFile& file, bool replace, const std::vector<FileIdentity>& guarded);

// Adds the identities of what is at `path` to `found`: the name itself and,
// when it is a symlink, the file it leads to.  False when nothing is there.
bool add_identities(const std::string& path, std::vector<FileIdentity>& found);

}  // namespace dezek
