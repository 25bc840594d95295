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
//   - a file is written under a temporary name of its own in its folder,
//     made new with O_EXCL, and renamed to its name only once complete: a
//     run cut short (killed, out of space) never leaves a part of a file
//     under the file's name, and what it leaves is never mistaken for an
//     output.  Renaming replaces an existing file or symlink there as a
//     name, so a link's target (or another name of a hard-linked file) is
//     never written through; a folder, FIFO, socket or device there is left
//     alone and refused, so nothing is opened that could block;
//   - a file that is the archive being read, or one of its volumes, is never
//     removed or replaced;
//   - a path longer than the system allows is refused before anything is
//     created for it.
// The folders along the path of the last file stay open, from the one below
// the destination down to that file's folder (up to OPEN_FOLDER_DEPTH of
// them; deeper ones are walked through, and only the last is kept).  So a
// run of files in one folder costs one system call each, and the next
// folder, a sibling, a parent or a child, is reached from its deepest open
// ancestor instead of from the destination.  A folder once opened is used
// as it is for as long as it stays open: were it replaced by a symlink
// meanwhile, the descriptor still leads to the folder itself (or fails, when
// it was removed), never to what the link names.  The walk never copies the
// whole prefix per component: creating a path is linear in its length.
//
// Paths are given in the archive's form, with backslashes; this is where
// they meet the host's file system: each component is handed over in the
// host's form, an MS-DOS name in UTF-8 (see code_page.h).  The root, and
// the names of guarded files, are in the archive's form too for dezek,
// whose command line is the MS-DOS program's; the library's callers give
// paths of this system, used exactly as given (host_paths).
//
// Only the part of the root that the user typed is followed.  A folder
// below it that the caller named from elsewhere (zek names one after each
// archive's file name) is made and entered like a stored folder, and a
// "." or ".." there is refused.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace dezek {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// How many folders below the destination are kept open at most; the folder
// a path ends in is kept open even past that depth.  A process allowed few
// descriptors keeps fewer: a quarter of its limit.
constexpr std::size_t OPEN_FOLDER_DEPTH = 32;

// An open folder on the path in OutputTree::open_dir.
struct OpenFolder {
  std::size_t end = 0;  // where its name ends in open_dir
  int fd = -1;
  bool made = false;  // made by this run: a folder created in it is new too
};

// The file create_output_file began, until it is committed or discarded.
struct PendingFile {
  int dir = -1;      // its folder (a descriptor of its own)
  std::string temp;  // the name it is written under
  std::string leaf;  // the name it is to have
  bool replace = false;
};

struct OutputTree {
  std::string root;  // the destination prefix: empty or ending in a backslash (or '/')
  // root and the guarded paths are paths of this system, used as given;
  // otherwise they are in the archive's form, a backslash separating.
  bool host_paths = false;
  // How much of root is the user's own path, followed as it is; what
  // comes after is walked like a stored name.
  std::size_t trusted = std::string::npos;
  int root_fd = -1;  // the destination folder, once it exists
  // The last path walked below root and the folders open along it, outermost
  // first: each one's name is open_dir up to its `end`.  The stored bytes of
  // a name are another folder on disk under another code page, so the open
  // folders hold only for names in open_page.
  std::string open_dir;
  const CodePage* open_page = nullptr;
  std::vector<OpenFolder> open;
  std::size_t open_depth = 0;         // how many folders `open` may hold, set with root_fd
  int deep_fd = -1;                   // the folder named by all of open_dir, when deeper than that
  std::vector<FileIdentity> guarded;  // files never to be replaced: the archive's volumes
  // The volume being read, guarded too.  Kept as the file it is, not as
  // its stream: the stream is closed when the walk moves on to the next
  // volume, while a file made before may still be removed.
  std::optional<FileIdentity> archive;
  PendingFile pending;
  unsigned temp_serial = 0;  // tells this tree's temporary names apart

  OutputTree() = default;
  OutputTree(const OutputTree&) = delete;
  OutputTree& operator=(const OutputTree&) = delete;
  ~OutputTree();
};

// Told of each folder actually made, with its path in the archive's form
// (the root prefix included).
using FolderMade = std::function<void(const std::string& path)>;

// Begins a new regular file for `below` (backslash-separated, relative to
// the root), making the missing folders before it.  `page` is the code page
// of an MS-DOS name, or nullptr for a name whose bytes are used as they are.
// Returns the descriptor of the file, under a temporary name until
// commit_output_file, open for writing; or -1 when the file cannot be
// created safely.  The caller closes it.  Without `replace_existing`, a
// name that is taken already (by anything) is not touched: -1, with
// `*existed` set when given.  A file begun before and neither committed
// nor discarded is discarded.
int create_output_file(OutputTree& tree, const std::string& below, const CodePage* page,
                       const FolderMade& made, bool replace_existing = true, bool* existed = nullptr);

// Gives the file begun last (its descriptor closed) its name.  What is
// there by now is checked again: only a file or a symlink is replaced, when
// replacing was asked, never a guarded file.  False, with the temporary
// file removed, when it cannot be put in place.
bool commit_output_file(OutputTree& tree);

// Removes the file begun last, never put in place.
void discard_output_file(OutputTree& tree);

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

// Adds the file at `path` (the root's form) to the guarded files, if it exists.
void guard_file(OutputTree& tree, const std::string& path);

// The open stream `archive` is the volume being read now (nullptr: none).
void guard_reading(OutputTree& tree, std::FILE* archive);

// The file an open stream reads (nothing for nullptr, or when the system
// cannot tell), and the same guard given that way: for output made after
// the reader has moved on from the volume it came from.
std::optional<FileIdentity> identity_of(std::FILE* file);
void guard_reading(OutputTree& tree, const std::optional<FileIdentity>& archive);

}  // namespace dezek
