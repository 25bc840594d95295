// Creating extracted files and folders below the destination, safely.
//
// The destination is the user's own choice: it may be, or pass through, a
// symlink, and it is created like `mkdir -p` when missing.  Everything below
// it comes from a stored name, that is from whoever made the archive, and
// the destination may already hold things a third party planted.  So the
// part below the destination is walked one component at a time, each
// folder opened relative to the one before it with O_NOFOLLOW | O_DIRECTORY:
//   - a component that exists and is not a real folder (a symlink, a file,
//     a FIFO, a device) stops the walk; nothing is ever followed;
//   - at the final name a new regular file is always made with O_EXCL; an
//     existing file or symlink there is removed first, so a link's target
//     (or another name of a hard-linked file) is never written through;
//     a folder, FIFO, socket or device there is left alone and refused, so
//     nothing is opened that could block;
//   - a file that is the archive being read, or one of its volumes, is never
//     removed or replaced;
//   - a path longer than the system allows is refused before anything is
//     created for it.
// The folder that held the last file stays open, so a run of files in one
// folder costs one system call each, and the walk never copies the whole
// prefix per component: creating a path is linear in its length.
//
// Paths are given in the archive's form, with backslashes; this is where
// they meet the host's file system: each component is handed over in the
// host's form, an MS-DOS name in UTF-8 (see code_page.h).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace dezek {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct OutputTree {
  std::string root;                       // the destination prefix: empty or ending in a backslash
  int root_fd = -1;                       // the destination folder, once it exists
  std::string cached_dir;                 // the part below root of the folder held in cached_fd
  const CodePage* cached_page = nullptr;  // the code page cached_dir was opened with
  int cached_fd = -1;
  std::vector<FileIdentity> guarded;  // files never to be replaced: the archive's volumes
  std::FILE* archive = nullptr;       // the volume being read, guarded too

  OutputTree() = default;
  OutputTree(const OutputTree&) = delete;
  OutputTree& operator=(const OutputTree&) = delete;
  ~OutputTree();
};

// Told of each folder actually made, with its path in the archive's form
// (the root prefix included).
using FolderMade = std::function<void(const std::string& path)>;

// Creates a new regular file at `below` (backslash-separated, relative to
// the root), making the missing folders before it.  `page` is the code page
// of an MS-DOS name, or nullptr for a name whose bytes are used as they are.
// Returns an unbuffered stream, or nullptr when the file cannot be created
// safely.
std::FILE* create_output_file(OutputTree& tree, const std::string& below, const CodePage* page,
                              const FolderMade& made);

// Creates the folder `below` and the missing folders before it; true when
// the last folder was made by this call.  A name ending in a backslash
// makes the folders up to that backslash.
bool create_output_folder(OutputTree& tree, const std::string& below, const CodePage* page,
                          const FolderMade& made);

// The folder `below`, opened by the same walk that never follows a link;
// missing folders are made on the way, silently.  The descriptor belongs to
// the tree and stays valid until its next call; -1 when there is no real
// folder there.
int open_output_folder(OutputTree& tree, const std::string& below, const CodePage* page);

// Adds the file at `path` (archive form) to the guarded files, if it exists.
void guard_file(OutputTree& tree, const std::string& path);

}  // namespace dezek
