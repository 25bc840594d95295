#include "platform/disk.h"

#include "platform/files.h"

namespace dezek {
namespace {

// The names of the folders still to be dated are kept up to this many
// bytes; past it they are dated at once and the list starts again, so an
// archive of nothing but folder entries cannot make the run's memory grow
// with its size.  A folder dated early may have its time moved again by a
// file made in it later; real archives stay far below the limit.
constexpr std::size_t FOLDER_TIMES_BUDGET = std::size_t{1} << 20;

const CodePage* page_of(const Disk& disk, bool dos_name) {
  return dos_name && disk.code_page ? &*disk.code_page : nullptr;
}

}  // namespace

bool open_disk(Disk& disk, const DiskRoot& root, const std::string& code_page, FolderMade made) {
  disk.code_page = load_code_page(code_page);
  if (!disk.code_page) return false;
  disk.tree.root = root.path;
  disk.tree.host_paths = root.host_paths;
  disk.tree.trusted = root.trusted;
  disk.folder_made = std::move(made);
  if (!disk.folder_made) disk.folder_made = [](const std::string&) {};
  return true;
}

bool guard_file(Disk& disk, const std::string& path) {
  const std::size_t before = disk.tree.guarded.size();
  guard_file(disk.tree, path);
  return disk.tree.guarded.size() != before;
}

void reading_archive(Disk& disk, std::FILE* archive) { guard_reading(disk.tree, archive); }

void reading_archive(Disk& disk, const std::optional<FileIdentity>& archive) {
  guard_reading(disk.tree, archive);
}

int create_file(Disk& disk, const DiskEntry& entry, bool replace_existing, bool* existed) {
  return create_output_file(disk.tree, entry.below, page_of(disk, entry.dos_name), disk.folder_made,
                            replace_existing, existed);
}

void discard_file(Disk& disk, int& fd) {
  close_descriptor(fd);
  discard_output_file(disk.tree);
}

bool write_file(int fd, const uint8_t* data, std::size_t length) { return write_all(fd, data, length); }

void abandon_file(Disk& disk, int& fd, bool keep) {
  if (!keep) {
    discard_file(disk, fd);
    return;
  }
  close_descriptor(fd);
  commit_output_file(disk.tree);
}

bool finish_file(Disk& disk, int& fd, const DiskEntry& entry) {
  // Only now: writing would move the time again.  Set on the descriptor,
  // they go along with the rename.
  restore_file_metadata(fd, entry.mode, entry.dos_time, &disk.times);
  if (!close_descriptor(fd)) {
    discard_output_file(disk.tree);
    return false;
  }
  return commit_output_file(disk.tree);
}

bool create_folder(Disk& disk, const DiskEntry& entry) {
  const bool made =
      create_output_folder(disk.tree, entry.below, page_of(disk, entry.dos_name), disk.folder_made);
  // A name that is only a root ("C:\\") stands for the destination itself,
  // which is the user's folder, not the archive's.
  if (entry.below.find_first_not_of('\\') != std::string::npos) {
    disk.folder_times.push_back({entry.below, entry.dos_name, entry.dos_time});
    disk.folder_time_bytes += entry.below.size();
    if (disk.folder_time_bytes > FOLDER_TIMES_BUDGET) finish_disk(disk);
  }
  return made;
}

// Folders get their stored times last, in the reverse of the archive's
// order: archives list a folder before what is in it, so an inner folder is
// done before its parent, whose time the walk to it can no longer change.
void finish_disk(Disk& disk) {
  for (auto it = disk.folder_times.rbegin(); it != disk.folder_times.rend(); ++it) {
    const int fd = open_output_folder(disk.tree, it->below, page_of(disk, it->dos_name));
    if (fd >= 0) restore_folder_time(fd, it->dos_time, &disk.times);
  }
  disk.folder_times.clear();
  disk.folder_time_bytes = 0;
}

}  // namespace dezek
