// Archives that are not files on disk: a buffer in memory, a descriptor the
// caller opened, or the caller's own read and seek functions.
//
// Each becomes a stdio stream, so that every reader of the engine (header
// walks, searches past damage, unpacking) reads them through the same
// read_bytes/seek_to/file_size as a file opened by name, with the same
// buffering, and none of them needs a second code path.  A stream made here
// is closed with close_file like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace dezek {

// Bytes that can be read from any position.  Used from one thread at a
// time, the one reading the stream made of it.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes at the current position: the count read, 0 at the
  // end, -1 when reading failed (errno says why).
  virtual long read(void* buffer, std::size_t size) = 0;
  // Moves to `position` bytes from the start; false when it cannot.
  virtual bool seek(int64_t position) = 0;
  // The size in bytes, or -1 when it cannot be told.
  virtual int64_t size() = 0;
};

// A read-only stream over `source`, which it owns; nullptr when no stream
// could be made (errno says why).
std::FILE* open_byte_source(std::unique_ptr<ByteSource> source);

// `size` bytes at `data`, not copied: they must outlive the stream.
std::unique_ptr<ByteSource> memory_source(const void* data, std::size_t size);

// A stream over a duplicate of the descriptor `fd`, read from its start:
// the caller's descriptor stays open and its own.  nullptr when it cannot
// be duplicated (errno says why).
std::FILE* open_descriptor(int fd);

// Opens the volume named `name` for reading, or gives nullptr (errno set)
// when it is not there.  An empty opener opens files on disk by name.
using VolumeOpener = std::function<std::FILE*(const std::string& name)>;

}  // namespace dezek
