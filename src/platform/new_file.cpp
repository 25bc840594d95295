#include "platform/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dezek {

NewFile::~NewFile() {
  if (fd >= 0) ::close(fd);
  if (!temp.empty()) ::unlink(temp.c_str());
}

bool begin_new_file(NewFile& file, const std::string& target) {
  file.target = target;
  // A name of our own beside the target, made with O_EXCL: nothing there
  // is followed or written through.
  for (int attempt = 0; attempt < 100; ++attempt) {
    file.temp = target + ".part" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    file.fd = ::open(file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.fd >= 0) return true;
    if (errno != EEXIST) break;
  }
  file.temp.clear();
  return false;
}

bool write_new_file(NewFile& file, int64_t offset, const uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::pwrite(file.fd, data, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool truncate_new_file(NewFile& file, int64_t size) {
  return ::ftruncate(file.fd, static_cast<off_t>(size)) == 0;
}

bool add_identities(const std::string& path, std::vector<FileIdentity>& found) {
  struct stat name {};
  if (::lstat(path.c_str(), &name) != 0) return false;
  found.push_back({name.st_dev, name.st_ino});
  struct stat file {};
  if (S_ISLNK(name.st_mode) && ::stat(path.c_str(), &file) == 0) found.push_back({file.st_dev, file.st_ino});
  return true;
}

FinishResult finish_new_file(NewFile& file, bool replace, const std::vector<FileIdentity>& guarded) {
  // The name is looked at, not followed: a symlink there is replaced as a
  // link, and what it leads to is left alone.
  struct stat there {};
  const bool exists = ::lstat(file.target.c_str(), &there) == 0;
  const FileIdentity identity{there.st_dev, there.st_ino};
  if (exists && std::find(guarded.begin(), guarded.end(), identity) != guarded.end())
    return FinishResult::guarded;
  if (exists && !replace) return FinishResult::exists;
  // Only a file or a symlink is replaced: never a folder, nor a FIFO or a
  // device, whatever is asked.
  if (exists && !(S_ISREG(there.st_mode) || S_ISLNK(there.st_mode))) return FinishResult::not_a_file;
  const int fd = file.fd;
  file.fd = -1;
  if (::fsync(fd) != 0 || ::close(fd) != 0) return FinishResult::failed;
  if (!replace) {
    // link() never replaces: a file that appeared since the look above is
    // left alone all the same.
    if (::link(file.temp.c_str(), file.target.c_str()) != 0)
      return errno == EEXIST ? FinishResult::exists : FinishResult::failed;
    ::unlink(file.temp.c_str());
  } else if (::rename(file.temp.c_str(), file.target.c_str()) != 0) {
    return FinishResult::failed;
  }
  file.temp.clear();
  return FinishResult::done;
}

}  // namespace dezek
