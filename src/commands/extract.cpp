#include "commands/extract.h"

#include "archive/format.h"
#include "archive/unpack.h"
#include "archive/volume_name.h"
#include "archive/walk.h"
#include "commands/output_names.h"
#include "commands/selection.h"
#include "platform/disk.h"

namespace dezek {
namespace {

struct ExtractRun {
  const ExtractRequest& request;
  ExtractEvents& events;
  ExtractOutcome& outcome;
  ArchiveWalk walk;
  Unpacker unpacker;
  Disk disk;
  int output_fd = -1;      // the file being written; closed unchecked when a failure cuts the run short
  DiskEntry output_entry;  // what output_fd was made for
  SolidGuess solid_guess;  // whether the stream is solid, when a broken main header cannot say

  // A failure that cuts the run short leaves the file being written as far
  // as it got, unless damaged files are not to be kept: it is not whole.
  ~ExtractRun() {
    const bool open = output_fd >= 0;
    abandon_file(output_fd);
    if (open && !request.keep_damaged) remove_file(disk, output_entry);
  }
};

// The archive and every existing volume that the naming rule leads to from
// it: a stored name may be the same as one of them, and extracting it would
// destroy the archive while it is read.
void guard_volumes(Disk& disk, const std::string& archive_name) {
  std::string name = archive_name;
  // The counter runs out long before this; the bound only makes the end plain.
  for (int i = 0; i < 100000 && !name.empty() && guard_file(disk, name); ++i) name = next_volume_name(name);
}

DiskEntry disk_entry(const FileHeader& file, const OutputName& out) {
  return {out.below, file.host_os == HOST_OS_MSDOS, file.file_time, file_mode(file)};
}

void record_problem(ExtractRun& run, Problem problem) {
  run.outcome.last_problem = problem;
  ++run.outcome.errors;
}

void handle_folder(ExtractRun& run, const OutputName& out, bool skip) {
  const FileHeader& file = run.walk.file;
  // e puts every file in one folder: folder entries make nothing and say nothing.
  if (!run.request.test_only && !run.request.full_paths) return;
  if (skip) {
    run.events.folder_entry(file, FolderAction::skipped);
  } else if (run.request.test_only) {
    run.events.folder_entry(file, FolderAction::tested);
  } else if (!out.refused) {
    if (create_folder(run.disk, disk_entry(file, out))) run.events.folder_entry(file, FolderAction::made);
  }
}

void extract_files(ExtractRun& run) {
  const ExtractRequest& request = run.request;
  ExtractEvents& events = run.events;
  ArchiveWalk& walk = run.walk;
  const FileHeader& file = walk.file;

  start_unpacker(run.unpacker);
  if (!request.test_only && !open_disk(run.disk, request.destination, request.code_page,
                                       [&events](const std::string& path) { events.folder_made(path); })) {
    fail(Failure::unusable_code_page);
  }
  walk.open_file = request.open_file;
  open_archive(walk, request.archive_name, events);
  if (!request.test_only) guard_volumes(run.disk, request.archive_name);
  events.extraction_started(request.archive_name);

  while (next_file(walk)) {
    const bool solid = walk.cursor.solid;
    // In a solid archive every file is unpacked, for the sake of the ones
    // after it; those not wanted are unpacked without output.
    bool skip = false;
    const bool selected =
        request.select ? request.select(file) : match_selection(request.masks, file.name, false);
    if (!selected || (file.flags & FILE_FLAG_FROM_PREV)) {
      if (!solid) {
        pass_data(walk);
        continue;
      }
      skip = true;
    }

    OutputName out;
    if (!request.test_only) out = output_name(request.destination, file.name, request.full_paths);

    bool wanted = !skip;
    if (file.unpack_version != UNPACK_VERSION) {
      events.unknown_method(file);
      record_problem(run, Problem::skipped_file);
      wanted = false;
    }
    if (file.flags & FILE_FLAG_ENCRYPTED) {
      events.encrypted(file);
      // Nothing compressed after it in the stream can be unpacked; read
      // tolerantly, the stored files after it still can.
      if (solid && !request.tolerant) fail(Failure::encrypted_in_solid);
      if (solid) walk.damaged = true;
      record_problem(run, Problem::skipped_file);
      wanted = false;
    }

    if (is_folder(file)) {
      handle_folder(run, out, skip);
      // A folder has no data; a damaged one that claims some must not have
      // its data read as the next header.
      pass_data(walk);
      continue;
    }

    bool discard = request.test_only;
    bool existed = false;
    if (!request.test_only && wanted) {
      if (!out.refused) {
        reading_archive(run.disk, walk.cursor.archive_file);
        run.output_entry = disk_entry(file, out);
        run.output_fd = create_file(run.disk, run.output_entry, request.replace_existing, &existed);
      }
      if (run.output_fd < 0 && existed) {
        events.exists(file, out.path);
        record_problem(run, Problem::skipped_file);
        wanted = false;
      } else if (run.output_fd < 0) {
        events.cannot_create(file, out.path);
        record_problem(run, Problem::skipped_file);
        wanted = false;
      }
    }
    if (!wanted && solid) {
      skip = true;
      wanted = true;
      discard = true;
    }
    if (!wanted) {
      pass_data(walk);
      continue;
    }

    if (skip) {
      events.file_started(file, FileAction::skipping, out.path);
    } else {
      ++run.outcome.files;
      events.file_started(file, request.test_only ? FileAction::testing : FileAction::extracting, out.path);
    }

    OutputCallback output;
    if (!discard) {
      output = [&run](const uint8_t* data, std::size_t length) {
        return write_file(run.output_fd, data, length);
      };
    }
    // In a solid stream, damage anywhere before a compressed file leaves
    // its decoder without the history it needs.
    if (request.tolerant) settle_solid(walk, run.unpacker, run.solid_guess);
    const bool stream_broken = walk.cursor.solid && walk.damaged && file.method != METHOD_STORED;
    // A header used as read though its check failed must at least agree
    // with itself (its first piece's: split files' sizes are the whole's).
    const bool header_doubtful = request.tolerant && file.broken && !(file.flags & FILE_FLAG_TO_NEXT);
    const bool sizes_sound = !header_doubtful || sizes_agree(file);
    const std::size_t volume_at_start = walk.cursor.volume;
    const int64_t data_start = walk.cursor.next_header_pos - file.packed_size;
    const bool ok = unpack_file(walk, run.unpacker, output) && sizes_sound;
    if (!ok && walk.cursor.volume == volume_at_start) look_inside_failed_file(walk, data_start);
    if (file.method != METHOD_STORED) run.solid_guess.compressed_seen = true;
    if (!ok && request.tolerant && (walk.data_cut || stream_broken)) {
      events.file_lost(file);
    } else {
      events.file_checked(file, ok);
    }
    if (!ok) record_problem(run, Problem::crc_failed);
    if (!ok && solid && file.method != METHOD_STORED) walk.damaged = true;
    // The next header follows this file's data.  A sound file has been read
    // to its end anyway; a damaged one may have been left part way.
    pass_data(walk);

    if (!discard && !finish_file(run.disk, run.output_fd, disk_entry(file, out))) fail(Failure::close_error);
    if (!discard && !ok && !request.keep_damaged) remove_file(run.disk, run.output_entry);
  }

  finish_disk(run.disk);
  close_archive(walk);
}

}  // namespace

ExtractOutcome extract_archive(const ExtractRequest& request, ExtractEvents& events) {
  ExtractOutcome outcome;
  ExtractRun run{request, events, outcome, {}, {}, {}, -1, {}, {}};
  run.walk.tolerant = request.tolerant;
  try {
    extract_files(run);
  } catch (const EngineError& error) {
    outcome.failure = error.failure;
    outcome.system_error = error.system_error;
  }
  outcome.archive_name = run.walk.archive_name.empty() ? request.archive_name : run.walk.archive_name;
  return outcome;
}

}  // namespace dezek
