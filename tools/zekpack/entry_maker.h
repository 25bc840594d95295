// Makes the archive entry of one planned file or folder: decides between
// storing and compressing, and keeps the compressor's model of the decoder
// across the files of a solid archive.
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

#include <cstdint>
#include <vector>

#include "packer/packer.h"
#include "zekbuild/archive_builder.h"
#include "zekpack/walk.h"

namespace dezek::zekpack {

struct EntryPolicy {
  bool solid = false;
  bool store_only = false;
  PackOptions pack;
};

class EntryMaker {
 public:
  explicit EntryMaker(const EntryPolicy& policy) : policy_(policy) {}

  // The entry for `planned`; `content` is the file's bytes (none for a folder).
  builder::FileEntry make(const PlannedEntry& planned, const std::vector<uint8_t>& content);

 private:
  builder::FileEntry file_entry(const PlannedEntry& planned, const std::vector<uint8_t>& content);

  EntryPolicy policy_;
  PackerState state_;
  bool stream_started_ = false;  // a file of the solid stream has been compressed
};

}  // namespace dezek::zekpack
