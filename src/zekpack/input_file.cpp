#include "zekpack/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zekpack/walk.h"

namespace dezek::zekpack {
namespace {

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::vector<uint8_t> read_input_file(const std::string& path) {
  const auto failed = [&] { return InputError(path + ": " + std::strerror(errno)); };
  Descriptor file{::open(path.c_str(), O_RDONLY)};
  if (file.fd < 0) throw failed();
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) throw failed();
  // The size is only a first guess: the file may change while it is read.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(file.fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw failed();
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    if (used > MAX_FILE_SIZE) {
      throw InputError(path + ": too large; an archive can hold files of up to 4 GiB - 1 byte");
    }
  }
  bytes.resize(used);
  return bytes;
}

ByteSource file_source(const std::string& path) {
  const auto failed = [path] { return InputError(path + ": " + std::strerror(errno)); };
  auto file = std::make_shared<Descriptor>();
  file->fd = ::open(path.c_str(), O_RDONLY);
  if (file->fd < 0) throw failed();
  struct stat st {};
  if (::fstat(file->fd, &st) != 0) throw failed();
  ByteSource source;
  source.size = static_cast<uint64_t>(st.st_size);
  source.read = [file, failed](uint64_t offset, std::span<uint8_t> into) -> std::size_t {
    std::size_t used = 0;
    while (used < into.size()) {
      const ssize_t got =
          ::pread(file->fd, into.data() + used, into.size() - used, static_cast<off_t>(offset + used));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw failed();
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    return used;
  };
  return source;
}

}  // namespace dezek::zekpack
