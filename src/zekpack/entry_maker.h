// Makes the archive entry of one planned file or folder: decides between
// storing and compressing, and keeps the compressor's model of the decoder
// across the files of a solid archive.
//
// A file is read and packed in pieces, and its packed data kept in a
// SpillBuffer, so that a file of any size costs bounded memory; the header
// (sizes, CRC) is filled in once the last piece is done.
//
// A file is stored when compressing it would not make it smaller; a file
// of 256 KiB or more is first tried in samples, so that files compressed
// already (images, archives) are stored without being packed whole.  In a
// solid archive storing needs care, because a reader keeps its decoder state
// from one compressed file to the next and stored files do not touch it:
//   - a file that ends up stored must leave the model as it was, so the
//     model is saved before each attempt and put back;
//   - a reader's first file that is not a folder must be compressed,
//     because it is the one that starts the decoder afresh; so until one
//     file has been compressed, none is stored, not even an empty one.
// Empty files of a solid archive are always entered as compressed ones of
// no bytes: a reader runs its decoder on them without reading anything,
// and that changes nothing the next file depends on, wherever they stand.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "packer/packer.h"
#include "zekpack/entry.h"
#include "zekpack/spill.h"
#include "zekpack/walk.h"

namespace dezek::zekpack {

struct EntryPolicy {
  bool solid = false;
  bool store_only = false;
  PackOptions pack;
  // Packed data beyond this many bytes goes to a temporary file.
  std::size_t memory_limit = SIZE_MAX;
  // When set, counts the bytes of the files read (once per file).
  std::atomic<uint64_t>* bytes_done = nullptr;
  // When set and true, a file being made is given up (EntryCancelled):
  // the run has failed elsewhere and waits for no more work.
  const std::atomic<bool>* cancelled = nullptr;
};

struct EntryCancelled {};

// Where a file's bytes come from: `read` fills the start of `into` with the
// bytes from `offset` on and returns how many (0 at the end).  `size` is
// what the file held when it was planned; the bytes read decide.
struct ByteSource {
  uint64_t size = 0;
  std::function<std::size_t(uint64_t offset, std::span<uint8_t> into)> read;
};

// The bytes of `content`, which must outlive the source.
ByteSource memory_source(std::span<const uint8_t> content);

// An entry's header (with no data in it) and its data.
struct MadeEntry {
  Entry entry;
  SpillBuffer data;
};

class EntryMaker {
 public:
  explicit EntryMaker(const EntryPolicy& policy) : policy_(policy) {}

  // The entry for `planned`: a folder, or the file read from `source`.
  // Throws InputError when the file changes while it is read.
  MadeEntry make_from(const PlannedEntry& planned, const ByteSource& source);

  // The same for `content` (none for a folder), with the data in the entry.
  Entry make(const PlannedEntry& planned, const std::vector<uint8_t>& content);

 private:
  MadeEntry file_entry(const PlannedEntry& planned, const ByteSource& source);
  MadeEntry stored(const PlannedEntry& planned, const ByteSource& source, bool count);

  EntryPolicy policy_;
  PackerState state_;
  bool stream_started_ = false;  // a file of the solid stream has been compressed
};

}  // namespace dezek::zekpack
