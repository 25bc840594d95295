#include "archive/volumes.h"

#include <cstdio>

#include "archive/format.h"
#include "archive/headers.h"
#include "archive/volume_name.h"
#include "driver/failure.h"
#include "platform/files.h"
#include "platform/terminal_text.h"

namespace dezek {
namespace {

// Asks for a missing volume and returns only when the user wants another
// try.  "N", or the end of standard input, ends the run: with nobody left
// to answer, retrying would loop for ever.
void ask_for_volume(const std::string& name) {
  std::printf("\n Disk with %s required. Continue ? ", terminal_safe(name).c_str());
  std::fflush(stdout);
  const int answer = std::getchar();
  if (answer == EOF || answer == 'N' || answer == 'n') fail(FailKind::silent, EXIT_USER_BREAK);
}

}  // namespace

void open_next_volume(Program& program, bool show_name) {
  ArchiveCursor& cursor = program.cursor;
  std::string& archive_name = program.settings.archive_name;
  if (!close_file(cursor.archive_file)) fail(FailKind::close_error, EXIT_FATAL);
  cursor.packed_file = nullptr;

  // When the counter cannot make a next name there is no file to try: the
  // user is asked all the same, and can only give up.  Reopening the
  // current volume as its own successor would read the same piece again.
  const std::string next = next_volume_name(archive_name);
  if (next.empty()) {
    for (;;) ask_for_volume(archive_name);
  }
  archive_name = next;
  while ((cursor.archive_file = open_for_reading(archive_name)) == nullptr) ask_for_volume(archive_name);

  std::printf(program.settings.command == 'T' ? "\n\n Testing archive %s" : "\n\n Extracting from %s",
              terminal_safe(archive_name).c_str());
  require_main_header(cursor, program.main_header, archive_name);

  FileHeader& file = program.file_header;
  read_file_header(cursor, file, FILE_HEADER_TYPE);
  if (show_name) std::printf("\n     ...     %-55s", terminal_safe(file.name).c_str());

  cursor.continues_next = (file.flags & FILE_FLAG_TO_NEXT) != 0;
  if (!seek_to(cursor.archive_file, cursor.next_header_pos - file.packed_size))
    fail(FailKind::read_error, EXIT_FATAL);
  cursor.packed_left = file.packed_size;
  cursor.packed_file = cursor.archive_file;
}

int read_packed(Program& program, uint8_t* buffer, uint16_t count) {
  ArchiveCursor& cursor = program.cursor;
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
    open_next_volume(program, true);
  }
  return total;
}

}  // namespace dezek
