// Everything extraction does to the file system, behind one interface.
//
// This is the file to read for what an archive can make happen on disk.
// The engine hands over entries as the archive names them (backslash paths
// below the destination, name bytes as stored) with their date and mode;
// the disk decides how, and whether, each becomes a file or a folder:
//   - below the destination only: each folder on the way is opened relative
//     to the one before it with O_NOFOLLOW | O_DIRECTORY, so a symlink,
//     file, FIFO or device met on the way stops the entry (output_tree.h);
//   - a file is always created new (O_EXCL), under a temporary name in its
//     folder, and renamed to its name once complete, so that a run cut
//     short never leaves a part of a file under its name; an existing file
//     or symlink at the name is replaced as a name, never written through;
//     a folder, FIFO, socket or device there is left alone and the entry
//     refused;
//   - the archive being read and every volume of its chain are never
//     removed or replaced (guard_file, reading_archive);
//   - a name too long for the host is refused before anything is made;
//   - MS-DOS names become UTF-8 in the chosen code page (code_page.h);
//   - dates and permissions are set on the open descriptor once a file's
//     content is complete, never through a name (stored_metadata.h); the
//     permissions never include set-id or sticky bits;
//   - folders get their stored times last, innermost first, once nothing
//     more is created inside them.
// The destination itself is the user's own choice: it may be or pass
// through a symlink, and is created like `mkdir -p` when missing.  A
// folder below it named by the caller from elsewhere is not: it is made
// and entered like a stored one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/output_tree.h"
#include "platform/stored_metadata.h"

namespace dezek {

// One entry as the disk gets it.
struct DiskEntry {
  std::string below;      // backslash path below the destination, as the archive chose it
  bool dos_name = false;  // the name's bytes are in the MS-DOS code page
  uint32_t dos_time = 0;  // MS-DOS date and time
  FileMode mode;
};

struct Disk {
  OutputTree tree;
  std::optional<CodePage> code_page;  // of MS-DOS names
  FolderMade folder_made;             // told of every folder made on the way
  // Folders still to be dated; see create_folder.
  struct FolderTime {
    std::string below;
    bool dos_name;
    uint32_t dos_time;
  };
  std::vector<FolderTime> folder_times;
  std::size_t folder_time_bytes = 0;  // the names' bytes in folder_times
  DosTimes times;
};

// Where the output goes.
struct DiskRoot {
  std::string path;  // empty, or a path ending in a backslash or '/'
  // path, and the paths given to guard_file, are paths of this system,
  // used as given; otherwise they are in the archive's form.
  bool host_paths = false;
  // How much of path the user typed and may lead through a symlink; what
  // follows is made and entered like a stored folder ("." and ".." are
  // refused there).
  std::size_t trusted = std::string::npos;
};

// Sets up output below `root`, with MS-DOS names in the code page numbered
// `code_page` ("437", "850", ...).  False, with nothing made, when that
// page cannot be used.  `made` is told of each folder made, with its path
// in the root's form (the root included).
bool open_disk(Disk& disk, const DiskRoot& root, const std::string& code_page, FolderMade made);

// Never replace the file at `path` (the root's form); false when there is
// no such file.
bool guard_file(Disk& disk, const std::string& path);

// The archive volume being read now: never replaced either.  The second
// form takes the volume as identity_of gave it while it was open.
void reading_archive(Disk& disk, std::FILE* archive);
void reading_archive(Disk& disk, const std::optional<FileIdentity>& archive);

// A new regular file for `entry`, with the folders before it; its
// descriptor, open for writing, or -1 when it cannot be made safely.
// Without `replace_existing`, anything already at the name is left alone
// and the file not made; `*existed` then says so.  The file gets its name
// only in finish_file.
int create_file(Disk& disk, const DiskEntry& entry, bool replace_existing = true, bool* existed = nullptr);

// Closes and removes the file being written: one whose content came out
// damaged, when such files are not to be kept.  Nothing ever had its name.
void discard_file(Disk& disk, int& fd);

// Writes the next `length` bytes of a file's content; false when they did
// not all fit.  Plain descriptors, written directly: the callers hand over
// large blocks anyway, and a full disk must show as the failed write of the
// block that did not fit, not later as a failed close.
bool write_file(int fd, const uint8_t* data, std::size_t length);

// Closes a file left part way by a run that failed: with `keep`, what was
// written is put under its name as far as it got; otherwise it is removed.
void abandon_file(Disk& disk, int& fd, bool keep);

// Once the content is written: sets the permissions and times, closes `fd`
// (set to -1) and gives the file its name.  False when the close failed
// or the name could not be given; the file is then gone.
bool finish_file(Disk& disk, int& fd, const DiskEntry& entry);

// The folder of a folder entry, with the folders before it; true when that
// folder itself was made now.  Its stored time is set by finish_disk (or
// earlier, when the names waiting for it pass a megabyte).
bool create_folder(Disk& disk, const DiskEntry& entry);

// Gives the folders made for folder entries their stored times.
void finish_disk(Disk& disk);

}  // namespace dezek
