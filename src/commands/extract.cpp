#include "commands/extract.h"

#include <algorithm>
#include <thread>

#include "archive/format.h"
#include "archive/unpack.h"
#include "archive/volume_name.h"
#include "archive/walk.h"
#include "commands/extract_run.h"
#include "commands/output_names.h"
#include "commands/parallel_extract.h"
#include "commands/selection.h"
#include "platform/disk.h"

namespace dezek {
namespace {

// The archive and every existing volume that the naming rule leads to from
// it, also past missing ones, as many in a row as a tolerant walk looks
// past: a stored name may be the same as one of them, and extracting it
// would destroy the archive while it is read, or a volume the walk has yet
// to reach (or cannot reach, for the gap).
constexpr int MISSING_VOLUMES_GUARDED_PAST = 64;

void guard_volumes(Disk& disk, const std::string& archive_name) {
  std::string name = archive_name;
  // The counter runs out long before this; the bound only makes the end plain.
  for (int i = 0, missing = 0; i < 100000 && !name.empty() && missing <= MISSING_VOLUMES_GUARDED_PAST; ++i) {
    missing = guard_file(disk, name) ? 0 : missing + 1;
    name = next_volume_name(name);
  }
}

// The default: a thread per core, but no more than a few, since each holds
// files in memory while they wait their turn to be written.
constexpr unsigned DEFAULT_THREADS_MAX = 8;

unsigned threads_for(const ExtractRequest& request) {
  if (request.threads != 0) return request.threads;
  return std::clamp(std::thread::hardware_concurrency(), 1u, DEFAULT_THREADS_MAX);
}

void extract_files(ExtractRun& run) {
  const ExtractRequest& request = run.request;
  ExtractEvents& events = run.events;
  ArchiveWalk& walk = run.walk;

  start_unpacker(run.unpacker);
  const DiskRoot root{request.destination, request.host_paths, request.destination_trusted};
  if (!request.test_only && !open_disk(run.disk, root, request.code_page,
                                       [&events](const std::string& path) { events.folder_made(path); })) {
    fail(Failure::unusable_code_page);
  }
  walk.open_file = request.open_file;
  const unsigned threads = threads_for(request);
  if (threads > 1) {
    // The walk reports to the run's pipeline, which holds back what it
    // tells while earlier files are still being unpacked.
    ParallelExtract parallel(run, threads);
    open_archive(walk, request.archive_name, parallel.walk_events());
    if (!request.test_only) guard_volumes(run.disk, request.archive_name);
    events.extraction_started(request.archive_name);
    parallel.extract_files();
    walk.events = &events;
  } else {
    open_archive(walk, request.archive_name, events);
    if (!request.test_only) guard_volumes(run.disk, request.archive_name);
    events.extraction_started(request.archive_name);
    while (next_file(walk)) extract_entry(run, selected(run, walk.file));
  }

  finish_disk(run.disk);
  close_archive(walk);
}

}  // namespace

ExtractRun::~ExtractRun() {
  if (output_fd >= 0) abandon_file(disk, output_fd, request.keep_damaged);
}

DiskEntry disk_entry(const FileHeader& file, const OutputName& out) {
  return {out.below, file.host_os == HOST_OS_MSDOS, file.file_time, file_mode(file)};
}

void record_problem(ExtractRun& run, Problem problem) {
  run.outcome.last_problem = problem;
  ++run.outcome.errors;
}

bool selected(const ExtractRun& run, const FileHeader& file) {
  return run.request.select ? run.request.select(file) : match_selection(run.request.masks, file.name, false);
}

void handle_folder(ExtractRun& run, const FileHeader& file, const OutputName& out, bool skip) {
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

bool open_output(ExtractRun& run, const FileHeader& file, const OutputName& out) {
  bool existed = false;
  if (!out.refused) {
    run.output_entry = disk_entry(file, out);
    run.output_fd = create_file(run.disk, run.output_entry, run.request.replace_existing, &existed);
  }
  if (run.output_fd >= 0) return true;
  if (existed) {
    run.events.exists(file, out.path);
  } else {
    run.events.cannot_create(file, out.path);
  }
  record_problem(run, Problem::skipped_file);
  return false;
}

void close_output(ExtractRun& run, const FileHeader& file, const OutputName& out, bool ok) {
  if (!ok && !run.request.keep_damaged) {
    discard_file(run.disk, run.output_fd);
    return;
  }
  if (!finish_file(run.disk, run.output_fd, disk_entry(file, out))) fail(Failure::close_error);
}

void extract_entry(ExtractRun& run, bool is_selected) {
  const ExtractRequest& request = run.request;
  ExtractEvents& events = run.events;
  ArchiveWalk& walk = run.walk;
  const FileHeader& file = walk.file;

  const bool solid = walk.cursor.solid;
  // In a solid archive every file is unpacked, for the sake of the ones
  // after it; those not wanted are unpacked without output.
  bool skip = false;
  if (!is_selected || (file.flags & FILE_FLAG_FROM_PREV)) {
    if (!solid) {
      pass_data(walk);
      return;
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
    handle_folder(run, file, out, skip);
    // A folder has no data; a damaged one that claims some must not have
    // its data read as the next header.
    pass_data(walk);
    return;
  }

  bool discard = request.test_only;
  if (!request.test_only && wanted) {
    if (!out.refused) reading_archive(run.disk, walk.cursor.archive_file);
    if (!open_output(run, file, out)) wanted = false;
  }
  if (!wanted && solid) {
    skip = true;
    wanted = true;
    discard = true;
  }
  if (!wanted) {
    pass_data(walk);
    return;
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

  if (!discard) close_output(run, file, out, ok);
}

ExtractOutcome extract_archive(const ExtractRequest& request, ExtractEvents& events) {
  ExtractOutcome outcome;
  ExtractRun run(request, events, outcome);
  run.walk.tolerant = request.tolerant;
  run.walk.strict = request.strict && !request.tolerant;
  try {
    extract_files(run);
  } catch (const EngineError& error) {
    outcome.failure = error.failure;
    outcome.system_error = error.system_error;
    outcome.failure_offset = error.offset;
  }
  outcome.archive_name = run.walk.archive_name.empty() ? request.archive_name : run.walk.archive_name;
  return outcome;
}

}  // namespace dezek
