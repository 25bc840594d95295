#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/host_path.h"

namespace dezek {

namespace {

// The archive is read through a buffer larger than stdio's own (a page or
// so): packed data is read in pieces of a few KiB, and with the headers
// between them a whole archive would cost a read per page.
constexpr std::size_t READ_BUFFER_SIZE = std::size_t{1} << 16;

struct ReadBuffer {
  std::FILE* file;
  std::unique_ptr<char[]> bytes;
};

// The buffers of the streams open_for_reading made, freed by close_file
// after the stream is closed.  Never destroyed itself: a stream still open
// at exit is flushed after static destructors have run.  Shared by every
// archive a process reads, also from several threads through the library,
// so it is only touched under its lock.
struct ReadBuffers {
  std::mutex lock;
  std::vector<ReadBuffer> list;
};

ReadBuffers& read_buffers() {
  static auto* buffers = new ReadBuffers;
  return *buffers;
}

// Frees the buffer of `file`, a stream that is closed: also one that was
// closed without close_file, whose address a new stream now has.
void release_read_buffer(const std::FILE* file) {
  ReadBuffers& buffers = read_buffers();
  const std::lock_guard<std::mutex> held(buffers.lock);
  std::erase_if(buffers.list, [file](const ReadBuffer& b) { return b.file == file; });
}

}  // namespace

std::FILE* buffered_for_reading(std::FILE* file) {
  release_read_buffer(file);
  auto bytes = std::make_unique<char[]>(READ_BUFFER_SIZE);
  if (std::setvbuf(file, bytes.get(), _IOFBF, READ_BUFFER_SIZE) == 0) {
    ReadBuffers& buffers = read_buffers();
    const std::lock_guard<std::mutex> held(buffers.lock);
    buffers.list.push_back({file, std::move(bytes)});
  }
  // A stream learns its position from its first seek and keeps it from then
  // on; until then every ftello asks the system (glibc).  Seeking at once
  // makes the position checks of seek_to free.
  fseeko(file, 0, SEEK_SET);
  return file;
}

namespace {

std::FILE* open_regular_file(const char* path) {
  // A volume is a regular file.  A FIFO at its name would hold the open
  // (and every read) until some other process wrote to it, so the open does
  // not wait, and whatever is not a regular file is refused before a byte
  // is read.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat found {};
  if (::fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    int reason = errno;
    if (S_ISDIR(found.st_mode)) {
      reason = EISDIR;
    } else if (S_ISFIFO(found.st_mode) || S_ISSOCK(found.st_mode)) {
      reason = ESPIPE;
    } else if (!S_ISREG(found.st_mode) && found.st_mode != 0) {
      reason = ENODEV;
    }
    ::close(fd);
    errno = reason;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* file =
      flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, "rb");
  if (file == nullptr) {
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return nullptr;
  }
  return buffered_for_reading(file);
}

}  // namespace

std::FILE* open_for_reading(const std::string& path) { return open_regular_file(host_path(path).c_str()); }

std::FILE* open_host_file(const std::string& path) { return open_regular_file(path.c_str()); }

long read_bytes(std::FILE* file, void* buffer, std::size_t count) {
  const std::size_t got = std::fread(buffer, 1, count, file);
  if (got < count && std::ferror(file)) return -1;
  return static_cast<long>(got);
}

bool seek_to(std::FILE* file, int64_t position) {
  if (position < 0) {
    errno = EINVAL;
    return false;
  }
  // The readers seek to where they already are at every entry (its data
  // follows its header, the next header follows the data); stdio would ask
  // the system each time all the same.  A stream that has seen its end or
  // an error goes through fseeko, which clears the end.
  if (!std::feof(file) && !std::ferror(file) && ftello(file) == position) return true;
  return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool seek_by(std::FILE* file, int64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_CUR) == 0;
}

int64_t tell(std::FILE* file) { return static_cast<int64_t>(ftello(file)); }

bool close_file(std::FILE*& file) {
  if (file == nullptr) return true;
  // The buffer leaves the list before the stream is closed and is freed
  // after: once closed, another thread may open a stream at the same
  // address, and its buffer must not be taken for this one's.
  std::unique_ptr<char[]> bytes;
  {
    ReadBuffers& buffers = read_buffers();
    const std::lock_guard<std::mutex> held(buffers.lock);
    const auto found = std::find_if(buffers.list.begin(), buffers.list.end(),
                                    [file](const ReadBuffer& b) { return b.file == file; });
    if (found != buffers.list.end()) {
      bytes = std::move(found->bytes);
      buffers.list.erase(found);
    }
  }
  const bool ok = std::fclose(file) == 0;
  file = nullptr;
  return ok;
}

bool write_all(int fd, const void* buffer, std::size_t count) {
  const char* from = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t done = ::write(fd, from, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    from += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

bool close_descriptor(int& fd) {
  if (fd < 0) return true;
  const bool ok = ::close(fd) == 0;
  fd = -1;
  return ok;
}

int64_t file_size(std::FILE* file) {
  if (file == nullptr) return -1;
  struct stat found {};
  const int fd = ::fileno(file);
  if (fd >= 0) return ::fstat(fd, &found) == 0 ? static_cast<int64_t>(found.st_size) : -1;
  // A stream over memory or the caller's functions: its end tells.
  const off_t here = ftello(file);
  if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(file);
  if (fseeko(file, here, SEEK_SET) != 0) return -1;
  return static_cast<int64_t>(end);
}

}  // namespace dezek
