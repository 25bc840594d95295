// A file's data, unpacked and checked: stored files are copied, compressed
// ones go through the decompressor, and either way every byte passes
// through the file's running CRC-32 on its way to the output, so the check
// costs no second pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "archive/walk.h"
#include "decompressor/work_area.h"

namespace dezek {

// Takes the next `length` unpacked bytes; false when they could not be
// written.
using OutputCallback = std::function<bool(const uint8_t* data, std::size_t length)>;

struct Unpacker {
  WorkArea work;
  // The decoder goes on from the previous file: only in a solid archive,
  // and only once a compressed file has given it a fresh start.
  bool continue_solid = false;
  std::vector<uint8_t> copy_buffer;

  Unpacker() = default;
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;
  ~Unpacker();
};

// Allocates the work area and sets up the decoder's tables; no_memory when
// the memory is not there.
void start_unpacker(Unpacker& unpacker);

// Unpacks the walk's current file, from its packed data on, into `output`
// (nothing written when it is empty).  True when the data came out whole:
// exactly as many bytes as the first header's unpacked size (the whole
// file's), matching the CRC-32 of the file's last header (that of its last
// piece when it went on into further volumes: its check covers the whole
// file).
// A failed write (or a failed read of a stored file's data) fails the run
// (write_error).
bool unpack_file(ArchiveWalk& walk, Unpacker& unpacker, const OutputCallback& output);

// The same for a file of a plain (not solid) archive whose packed data has
// been read whole into memory (`packed`, the file's packed_size bytes), on
// any thread, with an unpacker of its own.  The decoder sees the bytes
// exactly as unpack_file would have given them, so the output and the
// verdict are the same.  Nothing fails the run: `output` must not fail.
bool unpack_in_memory(const FileHeader& file, const uint8_t* packed, Unpacker& unpacker,
                      const OutputCallback& output);

// Whether a header's sizes agree with each other as a sound one's must: a
// stored file's packed and unpacked sizes are the same, and a compressed
// file with data unpacks to something.  A header that failed its check and
// was used as read must pass this too before its file counts as sound:
// damage that zeroed both a size and the CRC-32 would otherwise make an
// empty file look whole.
bool sizes_agree(const FileHeader& file);

// Settling whether a stream is solid when the main header that says so
// failed its check (see settle_solid).
struct SolidGuess {
  bool compressed_seen = false;  // a compressed file has been unpacked
  int trials = 0;                // files unpacked both ways so far
};

// For a tolerant walk whose first main header failed its check, and the
// walk's current file (at its packed data): when it is the first
// compressed file after another, unpacks it (with no output) both ways and
// sets the walk's solid flag (and the unpacker's) to the way its CRC-32
// matches, then stands at its data again with the decoder as it was.
// Otherwise does nothing.  The caller sets compressed_seen.
void settle_solid(ArchiveWalk& walk, Unpacker& unpacker, SolidGuess& guess);

}  // namespace dezek
