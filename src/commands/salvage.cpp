#include "commands/salvage.h"

#include <vector>

#include "archive/format.h"
#include "archive/header_writer.h"
#include "archive/unpack.h"
#include "archive/volume_name.h"
#include "archive/walk.h"
#include "platform/new_file.h"

namespace dezek {
namespace {

// The identities of the archive and of every volume of its chain that is
// on disk, also past volumes that are missing: the new archive never takes
// the place of one of them, whether or not the walk reached it.  The
// names run out long before the bound.
std::vector<FileIdentity> chain_identities(const std::string& archive_name) {
  std::vector<FileIdentity> found;
  std::string name = archive_name;
  for (int i = 0; i < 100000 && !name.empty(); ++i, name = next_volume_name(name))
    add_identities(name, found);
  return found;
}

}  // namespace

SalvageOutcome salvage_archive(const SalvageRequest& request, SalvageEvents& events) {
  SalvageOutcome outcome;
  NewFile output;
  try {
    ArchiveWalk walk;
    walk.tolerant = true;
    walk.open_file = request.open_file;
    Unpacker unpacker;
    start_unpacker(unpacker);
    open_archive(walk, request.archive_name, events);
    SolidGuess solid_guess;
    if (!begin_new_file(output, request.output)) {
      outcome.end = SalvageEnd::output_failed;
      return outcome;
    }
    bool write_failed = false;
    int64_t end = 0;
    const auto append = [&](const std::vector<uint8_t>& bytes, int64_t at) {
      if (!write_new_file(output, at, bytes.data(), bytes.size())) write_failed = true;
    };
    append(encode_archive_start(walk.cursor.solid ? MAIN_FLAG_SOLID : 0), 0);
    end = static_cast<int64_t>(MARKER_SIZE + MAIN_HEADER_READ_SIZE);

    bool stream_kept = true;  // solid: every file so far was kept
    while (next_file(walk) && !write_failed) {
      FileHeader header = walk.file;  // the first piece's
      // The later pieces of a file whose start was not read, and folders,
      // which have no data: a folder entry is kept as it is.
      if (header.flags & FILE_FLAG_FROM_PREV) {
        pass_data(walk);
        continue;
      }
      const int64_t header_at = end;
      const int64_t data_at =
          header_at + static_cast<int64_t>(FILE_HEADER_FIXED_SIZE + header.stored_name.size());
      int64_t data_end = data_at;
      const auto tap = [&](const uint8_t* data, std::size_t length) {
        if (!write_new_file(output, data_end, data, length)) write_failed = true;
        data_end += static_cast<int64_t>(length);
      };
      walk.packed_tap = tap;
      bool sound = false;
      if (is_folder(header) && header.packed_size == 0) {
        sound = true;
      } else if (stream_kept && header.unpack_version == UNPACK_VERSION &&
                 !(header.flags & FILE_FLAG_ENCRYPTED)) {
        // Settling reads the data with no copy taken, then stands at it again.
        walk.packed_tap = nullptr;
        settle_solid(walk, unpacker, solid_guess);
        walk.packed_tap = tap;
        const std::size_t volume_at_start = walk.cursor.volume;
        const int64_t data_start = walk.cursor.next_header_pos - header.packed_size;
        sound = unpack_file(walk, unpacker, {}) && !walk.data_cut &&
                (!header.broken || (header.flags & FILE_FLAG_TO_NEXT) || sizes_agree(header));
        if (!sound && walk.cursor.volume == volume_at_start) look_inside_failed_file(walk, data_start);
        if (header.method != METHOD_STORED) solid_guess.compressed_seen = true;
      }
      walk.packed_tap = nullptr;
      const uint64_t packed = static_cast<uint64_t>(data_end - data_at);
      if (sound && packed <= 0xFFFFFFFFu) {
        header.flags = static_cast<uint16_t>((header.flags & ~(FILE_FLAG_FROM_PREV | FILE_FLAG_TO_NEXT)) |
                                             BLOCK_FLAG_DATA_SIZE);
        header.packed_size = static_cast<uint32_t>(packed);
        header.file_crc = walk.file.file_crc;  // the last piece's: its check covers the whole file
        append(encode_file_header(header), header_at);
        end = data_end;
        ++outcome.saved;
        events.file_saved(header);
      } else {
        if (walk.cursor.solid) stream_kept = false;
        ++outcome.left_out;
        events.file_left_out(header);
      }
      pass_data(walk);
    }
    close_archive(walk);
    // The stream's kind, as the files settled it.
    append(encode_archive_start(walk.cursor.solid ? MAIN_FLAG_SOLID : 0), 0);
    if (write_failed || !truncate_new_file(output, end)) {
      outcome.end = SalvageEnd::output_failed;
      return outcome;
    }
  } catch (const EngineError& error) {
    outcome.failure = error.failure;
    outcome.system_error = error.system_error;
    return outcome;
  }
  switch (finish_new_file(output, request.replace_existing, chain_identities(request.archive_name))) {
    case FinishResult::done: outcome.end = SalvageEnd::written; break;
    case FinishResult::exists: outcome.end = SalvageEnd::output_exists; break;
    case FinishResult::guarded: outcome.end = SalvageEnd::output_guarded; break;
    case FinishResult::not_a_file:
    case FinishResult::failed: outcome.end = SalvageEnd::output_failed; break;
  }
  return outcome;
}

}  // namespace dezek
