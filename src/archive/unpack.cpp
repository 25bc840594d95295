#include "archive/unpack.h"

#include <algorithm>

#include "archive/crc32.h"
#include "archive/failure.h"
#include "archive/format.h"
#include "decompressor/code_sets.h"
#include "decompressor/decompress.h"
#include "decompressor/work_area.h"
#include "platform/files.h"

namespace dezek {
namespace {

// Stored files are copied in blocks of this size, through a buffer of their
// own: the decoder's window must keep the history of a solid stream.
constexpr uint16_t COPY_REQUEST = 0x7F00;

struct CheckedOutput {
  const OutputCallback& output;
  uint32_t crc = CRC32_PRESET;
  uint64_t bytes = 0;

  bool take(const uint8_t* data, std::size_t length) {
    if (output && !output(data, length)) return false;
    crc = crc32_update(crc, data, length);
    bytes += length;
    return true;
  }

  // A file is whole when it came out as long as its header says and its
  // CRC-32 matches.  The check value alone is not enough: a stored file cut
  // short (or whose header claims more than its data holds) can match over
  // the bytes it has, down to an empty file whose check value is 0.
  bool whole(uint32_t unpacked_size, uint32_t file_crc) const {
    return bytes == unpacked_size && (crc ^ 0xFFFFFFFFu) == file_crc;
  }
};

void copy_stored(ArchiveWalk& walk, std::vector<uint8_t>& buffer, CheckedOutput& out) {
  for (;;) {
    const int got = read_packed(walk, buffer.data(), COPY_REQUEST);
    if (got < 0) fail(Failure::write_error);
    if (got == 0) return;
    if (!out.take(buffer.data(), static_cast<std::size_t>(got))) fail(Failure::write_error);
  }
}

}  // namespace

Unpacker::~Unpacker() { release_work_area(work); }

void start_unpacker(Unpacker& unpacker) {
  unpacker.work = allocate_work_area();
  if (unpacker.work.base == nullptr) fail(Failure::no_memory);
  build_code_lists();
  build_decode_tables(*unpacker.work.tables);
  unpacker.copy_buffer.resize(COPY_REQUEST);
}

bool sizes_agree(const FileHeader& file) {
  if (file.method == METHOD_STORED) return file.packed_size == file.unpacked_size;
  return file.unpacked_size > 0 || file.packed_size == 0;
}

bool unpack_file(ArchiveWalk& walk, Unpacker& unpacker, const OutputCallback& output) {
  begin_data(walk);
  CheckedOutput out{output};
  // The first piece's size is the whole file's; the header read last, whose
  // check value covers the whole file, may be a later piece's.
  const uint32_t unpacked_size = walk.file.unpacked_size;
  bool sound = true;
  if (walk.file.method == METHOD_STORED) {
    copy_stored(walk, unpacker.copy_buffer, out);
  } else {
    const int result = decompress_file(
        unpacker.work, walk.file.unpacked_size,
        [&walk](uint8_t* buffer, uint16_t count) { return read_packed(walk, buffer, count); },
        [&out](const uint8_t* buffer, uint16_t count) { return out.take(buffer, count) ? int{count} : -1; },
        unpacker.continue_solid);
    if (result == DECODE_FAILED) fail(Failure::write_error);
    if (walk.cursor.solid) unpacker.continue_solid = true;
    // The decoder ran past the packed data: damaged beyond what the CRC shows.
    sound = result == DECODE_OK;
  }
  return sound && out.whole(unpacked_size, walk.file.file_crc);
}

bool unpack_in_memory(const FileHeader& file, const uint8_t* packed, Unpacker& unpacker,
                      const OutputCallback& output) {
  CheckedOutput out{output};
  const std::size_t size = static_cast<std::size_t>(file.packed_size);
  if (file.method == METHOD_STORED) {
    out.take(packed, size);
    return out.whole(file.unpacked_size, file.file_crc);
  }
  std::size_t given = 0;
  const int result = decompress_file(
      unpacker.work, file.unpacked_size,
      [&](uint8_t* buffer, uint16_t count) {
        const std::size_t n = std::min<std::size_t>(count, size - given);
        std::copy_n(packed + given, n, buffer);
        given += n;
        return static_cast<int>(n);
      },
      [&out](const uint8_t* buffer, uint16_t count) { return out.take(buffer, count) ? int{count} : -1; },
      false);
  return result == DECODE_OK && out.whole(file.unpacked_size, file.file_crc);
}

// A main header that failed its check may call a plain archive solid, or
// the other way.  Read tolerantly, the files decide: the first compressed
// file after another is unpacked (with no output) both ways from the same
// start, and the way its CRC-32 matches is the archive's.  A few files are
// tried at most; a file split over volumes cannot be read twice and is not.
void settle_solid(ArchiveWalk& walk, Unpacker& unpacker, SolidGuess& guess) {
  const FileHeader& file = walk.file;
  if (!walk.tolerant || !walk.main_header_broken || guess.trials >= 4 || !guess.compressed_seen ||
      file.method == METHOD_STORED || (file.flags & FILE_FLAG_TO_NEXT))
    return;
  ++guess.trials;
  uint8_t* const state = unpacker.work.base;
  const std::vector<uint8_t> saved(state, state + TABLES_OFFSET);
  const int64_t start = tell(walk.cursor.archive_file);
  const bool assumed = walk.cursor.solid;
  const auto rewind = [&](bool solid) {
    std::copy(saved.begin(), saved.end(), state);
    if (!seek_to(walk.cursor.archive_file, start)) fail(Failure::read_error);
    walk.data_cut = false;
    walk.cursor.solid = solid;
    unpacker.continue_solid = solid;
  };
  for (const bool solid : {assumed, !assumed}) {
    rewind(solid);
    if (unpack_file(walk, unpacker, {})) {
      guess.trials = 4;  // settled
      rewind(solid);
      return;
    }
  }
  rewind(assumed);
}

}  // namespace dezek
