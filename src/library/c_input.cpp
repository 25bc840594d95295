// dezek_input: where the C interface reads an archive from, and the
// caller's C stream functions as the library's Stream.
#include <cerrno>

#include "library/c_support.h"

namespace {

using dezek::c_api::refuse;
using dezek::c_api::run;

// One volume the caller's opener filled in; closed through its own
// function when the library is done with it.
class CStream final : public dezek::Stream {
 public:
  explicit CStream(const dezek_stream& stream) : stream_(stream) {}
  // A C++ caller's close may throw; nothing may leave a destructor.
  ~CStream() override {
    try {
      if (stream_.close != nullptr) stream_.close(stream_.user);
    } catch (...) {
    }
  }
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  // A count past what was asked for would have the engine read bytes that
  // were never written: that is a failed read.
  long read(void* buffer, std::size_t size) override {
    const long got = stream_.read(stream_.user, buffer, size);
    if (got > 0 && static_cast<std::size_t>(got) > size) {
      errno = EIO;
      return -1;
    }
    return got;
  }
  bool seek(std::int64_t position) override { return stream_.seek(stream_.user, position) == 0; }
  std::int64_t size() override { return stream_.size == nullptr ? -1 : stream_.size(stream_.user); }

 private:
  dezek_stream stream_;
};

// Calls the caller's opener for `volume`.  What it leaves unset reads as
// NULL; a stream without read or seek cannot be used, and is closed again.
std::unique_ptr<dezek::Stream> open_volume(dezek_stream_opener open, void* user, const std::string& volume) {
  dezek_stream stream{};
  stream.struct_size = sizeof stream;
  if (open(user, volume.c_str(), &stream) != 0) return nullptr;
  if (stream.read == nullptr || stream.seek == nullptr) {
    if (stream.close != nullptr) stream.close(stream.user);
    errno = EINVAL;
    return nullptr;
  }
  return std::make_unique<CStream>(stream);
}

template <typename Make>
int make_input(dezek_input** input, Make make) {
  if (input == nullptr) return refuse("a required pointer is null");
  *input = nullptr;
  return static_cast<int>(run(DEZEK_ERROR_MEMORY, [&] {
    *input = new dezek_input{make()};
    return long{DEZEK_OK};
  }));
}

}  // namespace

extern "C" {

int dezek_input_path(const char* path, dezek_input** input) {
  if (path == nullptr) return refuse("a required pointer is null");
  return make_input(input, [&] { return dezek::Input(path); });
}

int dezek_input_memory(const void* data, size_t size, const char* name, dezek_input** input) {
  if (data == nullptr && size != 0) return refuse("a required pointer is null");
  return make_input(input,
                    [&] { return dezek::Input::memory(data, size, name == nullptr ? "(memory)" : name); });
}

int dezek_input_descriptor(int fd, const char* name, dezek_input** input) {
  return make_input(input, [&] { return dezek::Input::descriptor(fd, name == nullptr ? "" : name); });
}

int dezek_input_streams(const char* name, dezek_stream_opener open, void* user, dezek_input** input) {
  if (name == nullptr || open == nullptr) return refuse("a required pointer is null");
  return make_input(input, [&] {
    return dezek::Input::streams(
        name, [open, user](const std::string& volume) { return open_volume(open, user, volume); });
  });
}

void dezek_input_free(dezek_input* input) { delete input; }

}  // extern "C"
