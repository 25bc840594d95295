// dezek::Input: archives from memory, a descriptor or the caller's streams,
// each opened as the stdio stream the engine reads.
#include "library/input.h"

#include <cerrno>
#include <exception>

#include "platform/files.h"

namespace dezek {
namespace {

// The caller's Stream as the engine's byte source.  An exception must not
// cross the C library that calls these: it becomes a failed read.
class CallerSource final : public ByteSource {
 public:
  explicit CallerSource(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}
  long read(void* buffer, std::size_t size) override {
    try {
      errno = 0;
      const long got = stream_->read(buffer, size);
      if (got < 0 && errno == 0) errno = EIO;
      return got < 0 ? -1 : got;
    } catch (...) {
      errno = EIO;
      return -1;
    }
  }
  bool seek(int64_t position) override {
    try {
      errno = 0;
      return stream_->seek(position);
    } catch (...) {
      errno = EIO;
      return false;
    }
  }
  int64_t size() override {
    try {
      return stream_->size();
    } catch (...) {
      return -1;
    }
  }

 private:
  std::unique_ptr<Stream> stream_;
};

// Memory and descriptors hold one volume: any other name is not there.
template <typename Open>
VolumeOpener single_volume(const std::string& first, Open open) {
  return [first, open](const std::string& name) -> std::FILE* {
    if (name != first) {
      errno = ENOENT;
      return nullptr;
    }
    return open();
  };
}

}  // namespace

Stream::~Stream() = default;

Input::Input(std::string path) : name_(std::move(path)) {}
Input::Input(const char* path) : name_(path == nullptr ? "" : path) {}

Input Input::memory(const void* data, std::size_t size, std::string name) {
  Input input;
  input.kind_ = Kind::memory;
  input.name_ = std::move(name);
  input.data_ = data;
  input.size_ = data == nullptr ? 0 : size;
  return input;
}

Input Input::descriptor(int fd, std::string name) {
  Input input;
  input.kind_ = Kind::descriptor;
  input.name_ = name.empty() ? "(descriptor " + std::to_string(fd) + ")" : std::move(name);
  input.fd_ = fd;
  return input;
}

Input Input::streams(std::string name, StreamOpener open) {
  Input input;
  input.kind_ = Kind::streams;
  input.name_ = std::move(name);
  input.open_ = std::move(open);
  return input;
}

VolumeOpener InputAccess::opener(const Input& input) {
  switch (input.kind_) {
    // A path the caller gives is one of this system, a backslash in it a
    // character of a name; so are the names of its further volumes.
    case Input::Kind::path: return [](const std::string& name) { return open_host_file(name); };
    case Input::Kind::memory: {
      const void* data = input.data_;
      const std::size_t size = input.size_;
      return single_volume(input.name_, [data, size] { return open_byte_source(memory_source(data, size)); });
    }
    case Input::Kind::descriptor: {
      const int fd = input.fd_;
      return single_volume(input.name_, [fd] { return open_descriptor(fd); });
    }
    case Input::Kind::streams: {
      const StreamOpener open = input.open_;
      return [open](const std::string& name) -> std::FILE* {
        std::unique_ptr<Stream> stream;
        errno = 0;
        try {
          if (open) stream = open(name);
        } catch (...) {
          errno = EIO;
          return nullptr;
        }
        if (!stream) {
          if (errno == 0) errno = ENOENT;
          return nullptr;
        }
        return open_byte_source(std::make_unique<CallerSource>(std::move(stream)));
      };
    }
  }
  return {};
}

}  // namespace dezek
