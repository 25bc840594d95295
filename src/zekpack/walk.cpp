/*
 * Turns inputs into a flat list of planned entries by looking at the disk, without keeping a file
 * open or writing anything. plan_entries runs one Walker over the inputs in turn: input checks the
 * name and stats the path, visit sorts it by type, and folder calls visit again for its children.
 * The list and the set of stored names already taken are shared by the whole run, so overlapping
 * inputs add an entry once. Trouble either throws InputError, which ends the planning, or goes to
 * a callback while the walk goes on.
 */
#include "zekpack/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "archive/format.h"
#include "zekpack/names.h"

namespace dezek::zekpack {
namespace {

// The longest name a header can hold: its size field is 16-bit and counts
// the fixed part as well.
constexpr std::size_t MAX_NAME_SIZE = 0xFFFF - FILE_HEADER_FIXED_SIZE;

// Reads errno, so it has to run before another call can change it.
std::string system_error(const std::string& path) { return path + ": " + std::strerror(errno); }

// The folder "/" and the name "a" give "/a", not "//a"; an empty folder leaves the name relative.
std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

class Walker {
 public:
  Walker(const WalkOptions& options, const Warn& warn, const Warn& refuse)
      : options_(options), warn_(warn), refuse_(refuse) {
    // Matching by device and inode finds an excluded file under any spelling of its path, or
    // through another hard link. A path that does not exist yet has nothing to exclude and is
    // passed over.
    for (const std::string& path : options.excluded) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) excluded_.insert({st.st_dev, st.st_ino});
    }
  }

  void input(const std::string& given) {
    if (given.empty()) throw InputError("an empty name was given for a file or folder");
    const std::optional<InputPath> path = split_input_path(given);
    if (!path) {
      throw InputError(given +
                       ": a path with a '..' component cannot be stored; use -C to read from another folder");
    }
    // A name that cannot be stored throws here because it was asked for; the same name met inside
    // a folder only gives a warning.
    for (std::size_t i = 0; i < path->components.size(); ++i) {
      if (auto why = unstorable_component(path->components[i], i == 0)) throw InputError(given + ": " + *why);
    }
    if (path->had_root) warn_(given + ": stored without its leading '/'");
    // The base folder applies to relative inputs only: with base "/src", "a/b" is read from
    // "/src/a/b", while "/a/b" is read as it stands.
    const std::string disk =
        path->had_root || options_.base_dir.empty() ? given : join(options_.base_dir, given);
    struct stat st {};
    // lstat does not follow a final link, so visit can see it as a link.
    if (::lstat(disk.c_str(), &st) != 0) throw InputError(system_error(disk));
    visit(disk, path->components, st);
  }

  std::vector<PlannedEntry> take() { return std::move(entries_); }

 private:
  void visit(const std::string& disk, const std::vector<std::string>& components, const struct stat& st) {
    // Tested before the type, so an excluded folder is skipped with everything below it.
    if (excluded_.count({st.st_dev, st.st_ino}) != 0) return;  // the archive being replaced
    const std::string name = stored_name(components);
    if (name.size() > MAX_NAME_SIZE) {
      warn_(disk + ": left out, its name is longer than an archive can hold");
      return;
    }
    if (S_ISLNK(st.st_mode)) {
      warn_(disk + ": symbolic link left out");
    } else if (S_ISDIR(st.st_mode)) {
      folder(disk, components, name, st);
    } else if (S_ISREG(st.st_mode)) {
      file(disk, name, st);
    } else {
      warn_(disk + ": left out, it is not a regular file or folder");
    }
  }

  void folder(const std::string& disk, const std::vector<std::string>& components, const std::string& name,
              const struct stat& st) {
    const std::size_t entries_before = entries_.size();
    // An empty name is a root that has no entry of its own. A folder whose name was taken already
    // is still walked, as this test guards only its entry.
    if (!name.empty() && !needs_unix_name(name) && seen_.insert(name).second) {
      entries_.push_back(entry(disk, name, true, st));
    }
    std::vector<std::string> children = list(disk);
    // Plain byte order, so "B" comes before "a" whatever the locale.
    std::sort(children.begin(), children.end());
    std::vector<std::string> child_components = components;
    for (const std::string& child : children) {
      const std::string child_disk = join(disk, child);
      if (auto why = unstorable_component(child, components.empty())) {
        warn_(child_disk + ": left out, " + *why);
        continue;
      }
      struct stat child_st {};
      if (::lstat(child_disk.c_str(), &child_st) != 0) throw InputError(system_error(child_disk));
      // One vector serves all children; the pop after visit must match this push, or the next
      // sibling would be stored below this one.
      child_components.push_back(child);
      visit(child_disk, child_components, child_st);
      child_components.pop_back();
    }
    if (!name.empty() && needs_unix_name(name) && entries_.size() == entries_before) {
      warn_(disk +
            ": empty folder left out: its name has capitals or bytes from 0x80 up, and only folders named "
            "in lower-case ASCII can be stored without files in them");
    }
  }

  void file(const std::string& disk, const std::string& name, const struct stat& st) {
    // A size of 4294967295 passes and 4294967296 is refused. The test comes before the open, so an
    // oversized file need not be readable.
    if (static_cast<uint64_t>(st.st_size) > MAX_FILE_SIZE) {
      refuse_(disk + ": left out, too large; an archive can hold files of up to 4 GiB - 1 byte");
      return;
    }
    // Opened now so that an unreadable file stops the run before anything
    // is written.
    const int fd = ::open(disk.c_str(), O_RDONLY);
    if (fd < 0) throw InputError(system_error(disk));
    ::close(fd);
    if (seen_.insert(name).second) entries_.push_back(entry(disk, name, false, st));
  }

  std::vector<std::string> list(const std::string& disk) {
    DIR* dir = ::opendir(disk.c_str());
    if (dir == nullptr) throw InputError(system_error(disk));
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared first.
    errno = 0;
    while (const dirent* item = ::readdir(dir)) {
      const std::string child = item->d_name;
      if (child != "." && child != "..") names.push_back(child);
    }
    // Saved because closedir may change errno, and put back below for system_error to read.
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
      errno = error;
      throw InputError(system_error(disk));
    }
    return names;
  }

  PlannedEntry entry(const std::string& disk, const std::string& name, bool directory,
                     const struct stat& st) {
    PlannedEntry planned;
    planned.disk_path = disk;
    planned.name = name;
    planned.directory = directory;
    // The size as it was during the walk; the file is not read here.
    planned.size = directory ? 0 : static_cast<uint64_t>(st.st_size);
    planned.file_time =
        options_.fixed_time != nullptr ? *options_.fixed_time : dos_time_of(st.st_mtim.tv_sec);
    const HostFields fields =
        host_fields(name, directory, static_cast<uint32_t>(st.st_mode), options_.creation_mode);
    planned.host_os = fields.host_os;
    planned.attributes = fields.attributes;
    return planned;
  }

  const WalkOptions& options_;
  const Warn& warn_;
  const Warn& refuse_;
  std::set<std::pair<dev_t, ino_t>> excluded_;
  std::set<std::string> seen_;
  std::vector<PlannedEntry> entries_;
};

}  // namespace

std::vector<PlannedEntry> plan_entries(const std::vector<std::string>& inputs, const WalkOptions& options,
                                       const Warn& warn, const Warn& refuse) {
  Walker walker(options, warn, refuse);
  for (const std::string& input : inputs) walker.input(input);
  return walker.take();
}

}  // namespace dezek::zekpack
