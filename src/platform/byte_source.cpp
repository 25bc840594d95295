#include "platform/byte_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace dezek {
namespace {

// The stream's view of a source: stdio asks for relative and end-based
// seeks, the source knows absolute ones only.
struct Cookie {
  std::unique_ptr<ByteSource> source;
  int64_t position = 0;
};

ssize_t cookie_read(void* cookie, char* buffer, std::size_t size) {
  auto& c = *static_cast<Cookie*>(cookie);
  const long got = c.source->read(buffer, size);
  if (got < 0) return -1;
  // A source that claims more than was asked for has broken its word; it is
  // taken as a failed read rather than trusted past the buffer.
  if (static_cast<std::size_t>(got) > size) {
    errno = EIO;
    return -1;
  }
  c.position += got;
  return static_cast<ssize_t>(got);
}

int cookie_seek(void* cookie, off64_t* offset, int whence) {
  auto& c = *static_cast<Cookie*>(cookie);
  int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = c.position; break;
    case SEEK_END:
      base = c.source->size();
      if (base < 0) {
        errno = ESPIPE;
        return -1;
      }
      break;
    default: errno = EINVAL; return -1;
  }
  const int64_t target = base + static_cast<int64_t>(*offset);
  if (target < 0 || (*offset > 0 && target < base)) {
    errno = EINVAL;
    return -1;
  }
  if (target != c.position && !c.source->seek(target)) {
    if (errno == 0) errno = EIO;
    return -1;
  }
  c.position = target;
  *offset = target;
  return 0;
}

int cookie_close(void* cookie) {
  delete static_cast<Cookie*>(cookie);
  return 0;
}

class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, std::size_t size) : data_(static_cast<const char*>(data)), size_(size) {}
  long read(void* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, size_ - std::min(at_, size_));
    if (n > 0) std::memcpy(buffer, data_ + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  bool seek(int64_t position) override {
    at_ = static_cast<std::size_t>(position);
    return true;
  }
  int64_t size() override { return static_cast<int64_t>(size_); }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

std::FILE* open_byte_source(std::unique_ptr<ByteSource> source) {
  if (!source) {
    errno = EINVAL;
    return nullptr;
  }
  // Whatever the source did before, reading starts at its start.
  if (!source->seek(0)) {
    if (errno == 0) errno = EIO;
    return nullptr;
  }
  auto* cookie = new Cookie{std::move(source), 0};
  const cookie_io_functions_t functions{cookie_read, nullptr, cookie_seek, cookie_close};
  std::FILE* file = fopencookie(cookie, "rb", functions);
  if (file == nullptr) {
    delete cookie;
    return nullptr;
  }
  return buffered_for_reading(file);
}

std::unique_ptr<ByteSource> memory_source(const void* data, std::size_t size) {
  return std::make_unique<MemorySource>(data, data == nullptr ? 0 : size);
}

std::FILE* open_descriptor(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  std::FILE* file = ::fdopen(copy, "rb");
  if (file == nullptr) {
    const int reason = errno;
    ::close(copy);
    errno = reason;
    return nullptr;
  }
  file = buffered_for_reading(file);
  // The duplicate shares the caller's offset: the archive is read from its
  // start all the same.
  if (!seek_to(file, 0)) {
    const int reason = errno;
    close_file(file);
    errno = reason;
    return nullptr;
  }
  return file;
}

}  // namespace dezek
