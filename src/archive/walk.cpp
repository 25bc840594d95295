#include "archive/walk.h"

#include "archive/failure.h"
#include "archive/format.h"
#include "archive/volume_name.h"
#include "platform/files.h"

namespace dezek {
namespace {

void position_at(std::FILE* file, int64_t position) {
  if (!seek_to(file, position)) fail(Failure::read_error);
}

// Returns only when the user wants another try; a declined volume ends the
// run.
void ask_for_volume(ArchiveWalk& walk, const std::string& name) {
  if (!walk.events->volume_needed(name)) fail(Failure::volume_declined);
}

}  // namespace

ArchiveWalk::~ArchiveWalk() { close_file(cursor.archive_file); }

void open_archive(ArchiveWalk& walk, const std::string& name, ArchiveEvents& events) {
  walk.events = &events;
  walk.archive_name = name;
  walk.cursor.archive_file = open_for_reading(name);
  if (walk.cursor.archive_file == nullptr) fail(Failure::open_error);
  require_main_header(walk.cursor, walk.main_header, walk.events);
  walk.cursor.continues_next = false;
}

bool next_file(ArchiveWalk& walk) {
  ArchiveCursor& cursor = walk.cursor;
  FileHeader& file = walk.file;
  const long header = read_file_header(cursor, file, FILE_HEADER_TYPE, walk.events);
  if (header == 0 && !cursor.continues_next) return false;
  if ((file.flags & FILE_FLAG_FROM_PREV) && cursor.solid) fail(Failure::first_volume_required);
  // The last file of this volume goes on in the next one and was passed
  // over: its continuation there is the next header to look at.
  if (header == 0) open_next_volume(walk, false);
  cursor.continues_next = (file.flags & FILE_FLAG_TO_NEXT) != 0;
  position_at(cursor.archive_file, cursor.next_header_pos - file.packed_size);
  return true;
}

void pass_data(ArchiveWalk& walk) { position_at(walk.cursor.archive_file, walk.cursor.next_header_pos); }

void begin_data(ArchiveWalk& walk) {
  walk.cursor.packed_left = walk.file.packed_size;
  walk.cursor.packed_file = walk.cursor.archive_file;
}

void open_next_volume(ArchiveWalk& walk, bool continuing) {
  ArchiveCursor& cursor = walk.cursor;
  if (!close_file(cursor.archive_file)) fail(Failure::close_error);
  cursor.packed_file = nullptr;

  // When the counter cannot make a next name there is no file to try: the
  // user is asked all the same, and can only give up.  Reopening the
  // current volume as its own successor would read the same piece again.
  const std::string next = next_volume_name(walk.archive_name);
  if (next.empty()) {
    for (;;) ask_for_volume(walk, walk.archive_name);
  }
  walk.archive_name = next;
  ++cursor.volume;
  while ((cursor.archive_file = open_for_reading(walk.archive_name)) == nullptr)
    ask_for_volume(walk, walk.archive_name);

  walk.events->volume_opened(walk.archive_name);
  require_main_header(cursor, walk.main_header, walk.events);

  FileHeader& file = walk.file;
  read_file_header(cursor, file, FILE_HEADER_TYPE, walk.events);
  if (continuing) walk.events->file_continues(file);

  cursor.continues_next = (file.flags & FILE_FLAG_TO_NEXT) != 0;
  position_at(cursor.archive_file, cursor.next_header_pos - file.packed_size);
  cursor.packed_left = file.packed_size;
  cursor.packed_file = cursor.archive_file;
}

int read_packed(ArchiveWalk& walk, uint8_t* buffer, uint16_t count) {
  ArchiveCursor& cursor = walk.cursor;
  int total = 0;
  unsigned wanted = count;
  while (wanted > 0) {
    const unsigned piece = cursor.packed_left < static_cast<int64_t>(wanted)
                               ? static_cast<unsigned>(cursor.packed_left)
                               : wanted;
    const long got = read_bytes(cursor.packed_file, buffer + total, piece);
    if (got < 0) return -1;
    // A volume that ends early: the bytes of this short read are not
    // counted, so the caller sees the data end where the last whole read did.
    if (got < static_cast<long>(piece)) return total;
    total += static_cast<int>(piece);
    wanted -= piece;
    cursor.packed_left -= piece;
    if (cursor.packed_left != 0 || !cursor.continues_next) return total;
    // The piece is used up and the file goes on: move to the next volume
    // now, even when the request is already satisfied, so that the cursor
    // always stands where the following read must begin.
    open_next_volume(walk, true);
  }
  return total;
}

void close_archive(ArchiveWalk& walk) {
  if (!close_file(walk.cursor.archive_file)) fail(Failure::close_error);
}

}  // namespace dezek
