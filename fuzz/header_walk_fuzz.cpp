// Walks the headers of an arbitrary file the way the listing does: every
// input must end in a normal result or a reported failure, never a crash,
// a hang or a read outside a buffer.
#include <cstdint>
#include <cstdio>

#include "archive/format.h"
#include "archive/headers.h"
#include "commands/selection.h"
#include "driver/failure.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dezek;
  static std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  ArchiveCursor cursor;
  cursor.archive_file = std::tmpfile();
  if (cursor.archive_file == nullptr) return 0;
  if (size != 0) std::fwrite(data, 1, size, cursor.archive_file);
  std::rewind(cursor.archive_file);
  MainHeader main;
  FileHeader file;
  try {
    if (read_main_header(cursor, main)) {
      while (read_file_header(cursor, file, FILE_HEADER_TYPE) > 0) {
        (void)match_selection({"*.*", "a\\*.t?t"}, file.name, true);
        if (!seek_to(cursor.archive_file, cursor.next_header_pos)) break;
      }
    }
  } catch (const FatalError&) {
  }
  close_file(cursor.archive_file);
  return 0;
}
