#include "commands/extract.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/headers.h"
#include "archive/volume_name.h"
#include "archive/volumes.h"
#include "commands/output_names.h"
#include "commands/output_sink.h"
#include "commands/selection.h"
#include "decompressor/code_sets.h"
#include "decompressor/decompress.h"
#include "driver/failure.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/output_tree.h"
#include "platform/stored_metadata.h"
#include "platform/terminal_text.h"

namespace dezek {
namespace {

// Stored files are copied in blocks of this size, through a buffer of their
// own: the decoder's window must keep the history of a solid stream.
constexpr uint16_t COPY_REQUEST = 0x7F00;

// A folder entry whose stored time is set at the end of the run, once
// nothing more is created inside it.
struct FolderTime {
  std::string below;
  uint32_t file_time;
};

// The names of the folders still to be dated are kept up to this many
// bytes; past it they are dated at once and the list starts again, so an
// archive of nothing but folder entries cannot make the run's memory grow
// with its size.  A folder dated early may have its time moved again by a
// file made in it later; real archives stay far below the limit.
constexpr std::size_t FOLDER_TIMES_BUDGET = std::size_t{1} << 20;

struct ExtractRun {
  long extracted = 0;  // files extracted or tested; skipped files and folders do not count
  long errors = 0;
  // The decoder goes on from the previous file: only in a solid archive,
  // and only once a compressed file has given it a fresh start in this run.
  bool continue_solid = false;
  std::vector<uint8_t> copy_buffer = std::vector<uint8_t>(COPY_REQUEST);
  OutputTree tree;                    // where output goes: below the destination, never over the archive
  std::optional<CodePage> code_page;  // of MS-DOS names, for e and x
  std::vector<FolderTime> folder_times;
  std::size_t folder_time_bytes = 0;  // the names' bytes in folder_times
  DosTimes times;
};

// The code page an entry's name is written to disk in: MS-DOS names are
// turned into UTF-8, other names are used as they are stored.
const CodePage* code_page_of(const ExtractRun& run, const FileHeader& file) {
  return file.host_os == HOST_OS_MSDOS && run.code_page ? &*run.code_page : nullptr;
}

// Runs before anything else of e and x: a code page that cannot be used
// stops the run before a single name is written under another one.
void load_names_code_page(ExtractRun& run, const std::string& number) {
  run.code_page = load_code_page(number);
  if (run.code_page) return;
  std::fprintf(stderr,
               "dezek: DEZEK_CODEPAGE=%s is not a single-byte MS-DOS code page this system can convert "
               "(for example 437, 850 or 866)\n",
               terminal_safe(number).c_str());
  fail(FailKind::silent, EXIT_WARNING);
}

// Folders get their stored times last, in the reverse of the archive's
// order: archives list a folder before what is in it, so an inner folder is
// done before its parent, whose time the walk to it can no longer change.
void restore_folder_times(ExtractRun& run) {
  for (auto it = run.folder_times.rbegin(); it != run.folder_times.rend(); ++it) {
    const int fd = open_output_folder(run.tree, it->below, run.code_page ? &*run.code_page : nullptr);
    if (fd >= 0) restore_folder_time(fd, it->file_time, &run.times);
  }
  run.folder_times.clear();
  run.folder_time_bytes = 0;
}

// The archive and every existing volume that the naming rule leads to from
// it: a stored name may be the same as one of them, and extracting it would
// destroy the archive while it is read.
void guard_volumes(OutputTree& tree, const std::string& archive_name) {
  std::string name = archive_name;
  // The counter runs out long before this; the bound only makes the end plain.
  for (int i = 0; i < 100000 && !name.empty(); ++i) {
    const std::size_t before = tree.guarded.size();
    guard_file(tree, name);
    if (tree.guarded.size() == before) return;
    name = next_volume_name(name);
  }
}

// The verdict ends a file's line; a run killed after it still leaves a
// complete log up to there, also when standard output is a file.
void end_line() { std::fflush(stdout); }

void position_at(std::FILE* file, int64_t position) {
  if (!seek_to(file, position)) fail(FailKind::read_error, EXIT_FATAL);
}

void copy_stored(Program& program, std::vector<uint8_t>& buffer) {
  for (;;) {
    const int got = read_packed(program, buffer.data(), COPY_REQUEST);
    if (got < 0) fail(FailKind::write_error, EXIT_WRITE);
    if (got == 0) return;
    if (write_output(program.sink, buffer.data(), static_cast<uint16_t>(got)) < 0)
      fail(FailKind::write_error, EXIT_WRITE);
  }
}

// Unpacks the current file into the sink; false when the packed data turned
// out to be damaged beyond what the CRC shows (the decoder ran past it).
bool unpack(Program& program, ExtractRun& run) {
  const FileHeader& file = program.file_header;
  if (file.method == METHOD_STORED) {
    copy_stored(program, run.copy_buffer);
    return true;
  }
  const int result = decompress_file(
      program.work, file.unpacked_size,
      [&program](uint8_t* buffer, uint16_t count) { return read_packed(program, buffer, count); },
      [&program](const uint8_t* buffer, uint16_t count) { return write_output(program.sink, buffer, count); },
      run.continue_solid);
  if (result == DECODE_FAILED) fail(FailKind::write_error, EXIT_WRITE);
  if (program.cursor.solid) run.continue_solid = true;
  return result == DECODE_OK;
}

void record_error(Program& program, ExtractRun& run, int status) {
  program.exit_status = status;
  ++run.errors;
}

void handle_directory(Program& program, ExtractRun& run, const OutputName& out, bool skip) {
  const char command = program.settings.command;
  const std::string name = terminal_safe(program.file_header.name);
  if (command == 'E') return;
  if (skip) {
    std::printf("\n Skipping    %-55s Ok", name.c_str());
  } else if (command == 'T') {
    std::printf("\n Testing     %-55s Ok", name.c_str());
  } else if (!out.refused) {
    const FileHeader& file = program.file_header;
    if (create_output_folder(run.tree, out.below, code_page_of(run, file), report_folder_made))
      std::printf("\n Creating    %-55s", name.c_str());
    // A name that is only a root ("C:\\") stands for the destination itself,
    // which is the user's folder, not the archive's.
    if (out.below.find_first_not_of('\\') != std::string::npos) {
      run.folder_times.push_back({out.below, file.file_time});
      run.folder_time_bytes += out.below.size();
      if (run.folder_time_bytes > FOLDER_TIMES_BUDGET) restore_folder_times(run);
    }
  }
}

}  // namespace

void extract_files(Program& program) {
  const Settings& settings = program.settings;
  const char command = settings.command;
  ArchiveCursor& cursor = program.cursor;
  FileHeader& file = program.file_header;
  OutputSink& sink = program.sink;
  ExtractRun run;

  if (command != 'T') load_names_code_page(run, settings.code_page);
  cursor.archive_file = open_for_reading(settings.archive_name);
  if (cursor.archive_file == nullptr) fail(FailKind::open_error, EXIT_FATAL);
  require_main_header(cursor, program.main_header, settings.archive_name);
  if (command != 'T') {
    run.tree.root = settings.dest_path;
    guard_volumes(run.tree, settings.archive_name);
  }
  build_decode_tables(*program.work.tables);
  cursor.continues_next = false;
  std::printf(command == 'T' ? "\n Testing archive %s\n" : "\n Extracting from %s\n",
              terminal_safe(settings.archive_name).c_str());

  for (;;) {
    const long header = read_file_header(cursor, file, FILE_HEADER_TYPE);
    if (header == 0 && !cursor.continues_next) break;
    if ((file.flags & FILE_FLAG_FROM_PREV) && cursor.solid) {
      std::printf("\nSolid archive: first volume required");
      fail(FailKind::silent, EXIT_FATAL);
    }
    // The last file of this volume goes on in the next one and was passed
    // over: its continuation there is the next header to look at.
    if (header == 0) open_next_volume(program, false);

    cursor.continues_next = (file.flags & FILE_FLAG_TO_NEXT) != 0;
    position_at(cursor.archive_file, cursor.next_header_pos - file.packed_size);
    sink.discard_output = false;

    // In a solid archive every file is unpacked, for the sake of the ones
    // after it; those not wanted are unpacked without output.
    bool skip = false;
    if (!match_selection(settings.masks, file.name, false) || (file.flags & FILE_FLAG_FROM_PREV)) {
      if (!cursor.solid) {
        position_at(cursor.archive_file, cursor.next_header_pos);
        continue;
      }
      skip = true;
    }

    OutputName out;
    if (command == 'E' || command == 'X') out = output_name(settings.dest_path, file.name, command == 'X');

    bool wanted = !skip;
    if (file.unpack_version != UNPACK_VERSION) {
      std::printf("\n %s: unknown method", terminal_safe(file.name).c_str());
      record_error(program, run, EXIT_WARNING);
      wanted = false;
    }
    if (file.flags & FILE_FLAG_ENCRYPTED) {
      std::printf("\n %s: cannot process encrypted file", terminal_safe(file.name).c_str());
      if (cursor.solid) fail(FailKind::silent, EXIT_FATAL);
      record_error(program, run, EXIT_WARNING);
      wanted = false;
    }

    if (file.host_os == 0 && (file.attributes & ATTR_DIRECTORY)) {
      handle_directory(program, run, out, skip);
      // A folder has no data; a damaged one that claims some must not have
      // its data read as the next header.
      position_at(cursor.archive_file, cursor.next_header_pos);
      continue;
    }

    if (command == 'T' && wanted) sink.discard_output = true;
    if (command != 'T' && wanted) {
      if (!out.refused) {
        run.tree.archive = cursor.archive_file;
        sink.output_fd = create_output_file(run.tree, out.below, code_page_of(run, file), report_folder_made);
      }
      if (sink.output_fd < 0) {
        std::printf("\n Cannot create %s", terminal_safe(out.path).c_str());
        end_line();
        record_error(program, run, EXIT_WARNING);
        wanted = false;
      }
    }
    if (!wanted && cursor.solid) {
      skip = true;
      wanted = true;
      sink.discard_output = true;
    }
    if (!wanted) {
      position_at(cursor.archive_file, cursor.next_header_pos);
      continue;
    }

    if (skip) {
      std::printf("\n Skipping    %-55s", terminal_safe(file.name).c_str());
    } else {
      ++run.extracted;
      if (command == 'T')
        std::printf("\n Testing     %-55s", terminal_safe(file.name).c_str());
      else
        std::printf("\n Extracting  %-55s", terminal_safe(out.path).c_str());
    }

    cursor.packed_left = file.packed_size;
    cursor.packed_file = cursor.archive_file;
    sink.output_crc = CRC32_PRESET;
    const bool sound = unpack(program, run);

    // The header read last is that of the file's last piece when it went on
    // into further volumes; its check covers the whole file.
    if (sound && (sink.output_crc ^ 0xFFFFFFFFu) == file.file_crc) {
      std::printf(" Ok");
    } else {
      std::printf("\n %-15s : CRC failed", terminal_safe(file.name).c_str());
      record_error(program, run, EXIT_CRC);
    }
    end_line();
    // The next header follows this file's data.  A sound file has been read
    // to its end anyway; a damaged one may have been left part way.
    position_at(cursor.archive_file, cursor.next_header_pos);

    if (!sink.discard_output) {
      // Once the content is complete: writing would move the time again.
      restore_file_metadata(sink.output_fd, file.host_os, file.attributes, file.file_time, &run.times);
      if (!close_descriptor(sink.output_fd)) fail(FailKind::close_error, EXIT_FATAL);
    }
    sink.discard_output = false;
  }

  restore_folder_times(run);
  if (!close_file(cursor.archive_file)) fail(FailKind::close_error, EXIT_FATAL);
  if (run.extracted == 0) {
    std::printf("\n No files");
    program.exit_status = EXIT_WARNING;
  } else if (run.errors == 0) {
    std::printf("\n  All OK");
  } else {
    std::printf("\n  Total errors: %ld", run.errors);
  }
}

}  // namespace dezek
