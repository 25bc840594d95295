#include "platform/output_tree.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host_path.h"

namespace dezek {
namespace {

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int FILE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Files are written as ".dezek-PID-N.part" in their folder until complete.
constexpr const char* TEMP_PREFIX = ".dezek-";
constexpr int TEMP_NAME_ATTEMPTS = 1000;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What the host could not resolve later anyway is refused before any folder
// is made for it: a path that is too long as a whole, or a component that
// is.  Empty components (a doubled backslash) are skipped by the walk, as
// the host does with "//".
// The lengths are those of the host's form of the name.
bool fits_host(const OutputTree& tree, const std::string& below, const CodePage* page) {
  if (tree.root.size() + host_name_length(below, page) >= PATH_MAX) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = below.find('\\', start);
    const std::size_t stop = end == std::string::npos ? below.size() : end;
    if (host_name_length(std::string_view(below).substr(start, stop - start), page) > NAME_MAX) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Opens the folder `name` inside `dir`, making it when it is missing; -1
// when it exists and is not a real folder, or cannot be made.  In a folder
// this run has made, the name is almost surely missing, so making it is
// tried first, which saves the failed open; a name that is there after all
// (EEXIST, whatever it is) is opened as in any other folder, so nothing is
// followed either way.
int enter_folder(int dir, const char* name, bool dir_made, bool& made) {
  made = false;
  if (!dir_made) {
    const int fd = ::openat(dir, name, DIR_FLAGS);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  if (::mkdirat(dir, name, 0777) == 0) {
    made = true;
  } else if (errno != EEXIST) {
    return -1;
  }
  return ::openat(dir, name, DIR_FLAGS);
}

std::string system_path(const OutputTree& tree, const std::string& path) {
  return tree.host_paths ? path : host_path(path);
}

// The part of the root below what the user typed, entered one component
// at a time from `fd` (which it takes) like a stored folder; -1 when a
// component is "." or "..", or is there and not a real folder.
int enter_untrusted(OutputTree& tree, int fd, const char* separators, const FolderMade& made) {
  const std::string& root = tree.root;
  std::size_t start = tree.trusted;
  while (fd >= 0 && start < root.size()) {
    std::size_t end = root.find_first_of(separators, start);
    if (end == std::string::npos) end = root.size();
    const std::string component = root.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    bool was_made = false;
    const int next =
        component == "." || component == ".." ? -1 : enter_folder(fd, component.c_str(), false, was_made);
    ::close(fd);
    fd = next;
    if (was_made) made(root.substr(0, end));
  }
  return fd;
}

// The destination, made like `mkdir -p` and opened following links: it is
// the user's own path, typed on this system, so a '/' in it separates
// folders as a backslash does (only a '/' in a host path).  Opened once; a
// failure is tried again next time.
int open_root(OutputTree& tree, const FolderMade& made) {
  if (tree.root_fd >= 0) return tree.root_fd;
  const char* separators = tree.host_paths ? "/" : "\\/";
  const std::string root = tree.root.substr(0, std::min(tree.trusted, tree.root.size()));
  for (std::size_t at = root.find_first_of(separators); at != std::string::npos;
       at = root.find_first_of(separators, at + 1)) {
    if (at == 0) continue;
    const std::string part = root.substr(0, at);
    if (::mkdir(system_path(tree, part).c_str(), 0777) == 0) made(part);
  }
  tree.root_fd =
      ::open(root.empty() ? "." : system_path(tree, root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tree.root_fd >= 0 && root.size() < tree.root.size())
    tree.root_fd = enter_untrusted(tree, tree.root_fd, separators, made);
  // The folders kept open must not take the descriptors the run needs for
  // its files: a run that works with few folders open works with more.
  struct rlimit limit {};
  tree.open_depth = OPEN_FOLDER_DEPTH;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur / 4 < OPEN_FOLDER_DEPTH)
    tree.open_depth = static_cast<std::size_t>(limit.rlim_cur / 4);
  return tree.root_fd;
}

void close_open_folders(OutputTree& tree, std::size_t keep) {
  while (tree.open.size() > keep) {
    ::close(tree.open.back().fd);
    tree.open.pop_back();
  }
}

// The open folder `dirs` (the part of a name below the root before its
// last component), made as needed.  The walk starts from the deepest
// folder already open on the way to it, and the folders it opens stay open
// for the next call.  The returned descriptor belongs to the tree.
int open_folders(OutputTree& tree, const std::string& dirs, const CodePage* page, const FolderMade& made) {
  if (dirs.empty()) return tree.root_fd;
  // The same stored folder is another folder on disk under another code
  // page (an MS-DOS name beside the same bytes from another system).
  if (page != tree.open_page) {
    close_fd(tree.deep_fd);
    close_open_folders(tree, 0);
    tree.open_dir.clear();
    tree.open_page = page;
  }

  int fd = tree.root_fd;
  bool fd_kept = true;  // fd belongs to the tree, not to this walk
  bool fd_made = false;
  std::size_t start = 0;
  const std::string& held = tree.open_dir;
  if (tree.deep_fd >= 0) {
    if (dirs == held) return tree.deep_fd;
    if (dirs.size() > held.size() && dirs.starts_with(held) && dirs[held.size()] == '\\') {
      fd = tree.deep_fd;  // the walk goes on below it, and closes it on the way
      fd_kept = false;
      tree.deep_fd = -1;
      start = held.size() + 1;
    } else {
      close_fd(tree.deep_fd);
    }
  }
  if (fd_kept) {
    // The deepest open folder whose name is a whole-component prefix of
    // dirs; those below it lead elsewhere and are closed.
    const std::size_t same = static_cast<std::size_t>(
        std::mismatch(dirs.begin(), dirs.end(), held.begin(), held.end()).first - dirs.begin());
    std::size_t keep = tree.open.size();
    while (keep > 0) {
      const std::size_t end = tree.open[keep - 1].end;
      if (end <= same && (end == dirs.size() || dirs[end] == '\\')) break;
      --keep;
    }
    close_open_folders(tree, keep);
    if (keep > 0) {
      fd = tree.open.back().fd;
      fd_made = tree.open.back().made;
      start = tree.open.back().end + 1;
    }
  }
  tree.open_dir = dirs;

  std::string component;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find('\\', start);
    if (end == std::string::npos) end = dirs.size();
    component.assign(dirs, start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    bool was_made = false;
    const int next = enter_folder(fd, host_name(component, page).c_str(), fd_made, was_made);
    if (!fd_kept) ::close(fd);
    if (next < 0) return -1;
    fd = next;
    fd_made = was_made;
    fd_kept = tree.open.size() < tree.open_depth;
    if (fd_kept) tree.open.push_back({end, fd, was_made});
    if (was_made) made(tree.root + dirs.substr(0, end));
  }
  if (!fd_kept) tree.deep_fd = fd;
  return fd;
}

bool is_guarded(const OutputTree& tree, const struct stat& found) {
  const FileIdentity id{found.st_dev, found.st_ino};
  for (const FileIdentity& g : tree.guarded) {
    if (g == id) return true;
  }
  return tree.archive && *tree.archive == id;
}

// Renames `temp` to `leaf` in `dir` unless `leaf` exists: the one call
// that does so, else a second link and the first removed, else (on a file
// system of neither) a rename once the name was seen free.
bool place_without_replacing(int dir, const char* temp, const char* leaf) {
  if (::renameat2(dir, temp, dir, leaf, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (::linkat(dir, temp, dir, leaf, 0) == 0) {
    ::unlinkat(dir, temp, 0);
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat found {};
  return ::fstatat(dir, leaf, &found, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
         ::renameat(dir, temp, dir, leaf) == 0;
}

// Splits `below` at its last backslash.
void split_last(const std::string& below, std::string& dirs, std::string& leaf) {
  const std::size_t cut = below.rfind('\\');
  dirs = cut == std::string::npos ? std::string() : below.substr(0, cut);
  leaf = cut == std::string::npos ? below : below.substr(cut + 1);
}

}  // namespace

OutputTree::~OutputTree() {
  discard_output_file(*this);
  close_fd(deep_fd);
  for (const OpenFolder& folder : open) ::close(folder.fd);
  close_fd(root_fd);
}

int create_output_file(OutputTree& tree, const std::string& below, const CodePage* page,
                       const FolderMade& made, bool replace_existing, bool* existed) {
  discard_output_file(tree);
  if (existed != nullptr) *existed = false;
  std::string dirs, stored_leaf;
  split_last(below, dirs, stored_leaf);
  // A name that ends in a backslash names no file: nothing is made for it,
  // not even the folders before it.
  if (stored_leaf.empty() || !fits_host(tree, below, page)) return -1;
  if (open_root(tree, made) < 0) return -1;
  const int dir = open_folders(tree, dirs, page, made);
  if (dir < 0) return -1;
  const std::string leaf = host_name(stored_leaf, page);

  // What is there already is judged now, before any data is written:
  // the archive itself stays; without replace_existing, whatever is there
  // stays and is said to; folders, FIFOs, sockets and devices are never
  // replaced.  Committing looks again.
  struct stat found {};
  if (::fstatat(dir, leaf.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
    if (is_guarded(tree, found)) return -1;
    if (!replace_existing) {
      if (existed != nullptr) *existed = true;
      return -1;
    }
    if (!(S_ISREG(found.st_mode) || S_ISLNK(found.st_mode))) return -1;
  } else if (errno != ENOENT) {
    return -1;
  }

  PendingFile& pending = tree.pending;
  pending.dir = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (pending.dir < 0) return -1;
  // A plain descriptor, written to directly: the callers hand over large
  // blocks anyway, and a full disk must show as a failed write of the block
  // that did not fit, not later as a failed close.  The temporary name is
  // one no archive gives in practice; one that is taken (by anything, also
  // by what a killed run left) is passed over.
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
    pending.temp =
        TEMP_PREFIX + std::to_string(::getpid()) + "-" + std::to_string(tree.temp_serial++) + ".part";
    fd = ::openat(pending.dir, pending.temp.c_str(), FILE_FLAGS, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    close_fd(pending.dir);
    pending.temp.clear();
    return -1;
  }
  pending.leaf = leaf;
  pending.replace = replace_existing;
  return fd;
}

bool commit_output_file(OutputTree& tree) {
  PendingFile& pending = tree.pending;
  if (pending.dir < 0) return false;
  const int dir = pending.dir;
  const char* temp = pending.temp.c_str();
  const char* leaf = pending.leaf.c_str();
  bool done = false;
  struct stat found {};
  if (::fstatat(dir, leaf, &found, AT_SYMLINK_NOFOLLOW) == 0) {
    // rename replaces a file or a symlink as a name: the link's target,
    // or another name of the file, keeps what it had.
    done = pending.replace && (S_ISREG(found.st_mode) || S_ISLNK(found.st_mode)) &&
           !is_guarded(tree, found) && ::renameat(dir, temp, dir, leaf) == 0;
  } else if (errno == ENOENT) {
    done = place_without_replacing(dir, temp, leaf);
  }
  if (!done) ::unlinkat(dir, temp, 0);
  close_fd(pending.dir);
  pending.temp.clear();
  return done;
}

void discard_output_file(OutputTree& tree) {
  PendingFile& pending = tree.pending;
  if (pending.dir < 0) return;
  ::unlinkat(pending.dir, pending.temp.c_str(), 0);
  close_fd(pending.dir);
  pending.temp.clear();
}

bool create_output_folder(OutputTree& tree, const std::string& below, const CodePage* page,
                          const FolderMade& made) {
  std::string dirs, leaf;
  split_last(below, dirs, leaf);
  if (!fits_host(tree, below, page)) return false;
  if (open_root(tree, made) < 0) return false;
  const int dir = open_folders(tree, dirs, page, made);
  if (dir < 0 || leaf.empty()) return false;
  const std::string name = host_name(leaf, page);
  if (::mkdirat(dir, name.c_str(), 0777) != 0) return false;
  // The files of a folder entry mostly follow it: the new folder is opened
  // now, as their walk would do, and kept open on the path it extends.
  // Being new, what is made in it is tried with mkdirat first.
  const bool dir_is_top =
      tree.deep_fd < 0 && tree.open_dir == dirs &&
      (tree.open.empty() ? dir == tree.root_fd : tree.open_page == page && tree.open.back().fd == dir);
  if (dir_is_top && tree.open.size() < tree.open_depth) {
    const int fd = ::openat(dir, name.c_str(), DIR_FLAGS);
    if (fd >= 0) {
      tree.open_dir = below;
      tree.open_page = page;
      tree.open.push_back({below.size(), fd, true});
    }
  }
  return true;
}

int open_output_folder(OutputTree& tree, const std::string& below, const CodePage* page) {
  if (!fits_host(tree, below, page)) return -1;
  const FolderMade quiet = [](const std::string&) {};
  if (open_root(tree, quiet) < 0) return -1;
  std::string dirs = below;
  while (!dirs.empty() && dirs.back() == '\\') dirs.pop_back();
  return open_folders(tree, dirs, page, quiet);
}

std::optional<FileIdentity> identity_of(std::FILE* file) {
  struct stat found {};
  if (file == nullptr || ::fstat(::fileno(file), &found) != 0) return std::nullopt;
  return FileIdentity{found.st_dev, found.st_ino};
}

void guard_reading(OutputTree& tree, std::FILE* archive) { tree.archive = identity_of(archive); }

void guard_reading(OutputTree& tree, const std::optional<FileIdentity>& archive) { tree.archive = archive; }

void guard_file(OutputTree& tree, const std::string& path) {
  struct stat found {};
  if (::stat(system_path(tree, path).c_str(), &found) == 0)
    tree.guarded.push_back({found.st_dev, found.st_ino});
}

}  // namespace dezek
