#include "commands/listing.h"

#include <cstdio>

#include "archive/format.h"
#include "commands/selection.h"
#include "driver/failure.h"
#include "driver/program.h"
#include "platform/files.h"
#include "platform/terminal_text.h"

namespace dezek {
namespace {

const char* const kRule = "-----------------------------------------------------------------------------";

// printf into a std::string (entries are built whole so tests can read them).
template <typename... Args>
void append(std::string& out, const char* format, Args... args) {
  const int size = std::snprintf(nullptr, 0, format, args...);
  if (size <= 0) return;
  std::string piece(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(piece.data(), piece.size(), format, args...);
  piece.resize(static_cast<std::size_t>(size));
  out += piece;
}

std::string attribute_letters(const FileHeader& file) {
  if (file.host_os != 0) return "     ";
  const uint32_t a = file.attributes;
  std::string letters;
  letters += (a & ATTR_DIRECTORY) ? 'D' : '.';
  letters += (a & ATTR_READ_ONLY) ? 'R' : '.';
  letters += (a & ATTR_HIDDEN) ? 'H' : '.';
  letters += (a & ATTR_SYSTEM) ? 'S' : '.';
  letters += (a & ATTR_ARCHIVE) ? 'A' : '.';
  return letters;
}

}  // namespace

int packing_ratio(int64_t packed, int64_t unpacked) {
  // Sizes are 32-bit unsigned in the archive; 64-bit arithmetic keeps
  // packed * 100 exact for every size.
  if (packed > 10000) {
    packed /= 100;
    unpacked /= 100;
  }
  if (unpacked == 0) return 0;
  if (unpacked < packed) return 100;
  return static_cast<int>(packed * 100 / unpacked);
}

std::string format_entry(const FileHeader& file, bool verbose) {
  std::string line;
  append(line, "\n%c", (file.flags & FILE_FLAG_ENCRYPTED) ? '*' : ' ');
  if (verbose) {
    append(line, "%-s", terminal_safe(file.name).c_str());
    append(line, "\n%12s ", "");
  } else {
    append(line, "%-12s", terminal_safe(base_name(file.name)).c_str());
  }
  append(line, " %8lu %8lu ", static_cast<unsigned long>(file.unpacked_size),
         static_cast<unsigned long>(file.packed_size));
  if (file.flags & (FILE_FLAG_FROM_PREV | FILE_FLAG_TO_NEXT)) {
    line += " Split";
  } else {
    append(line, " %3d%% ", packing_ratio(file.packed_size, file.unpacked_size));
  }
  const uint32_t t = file.file_time;
  append(line, " %02u-%02u-%02u %02u:%02u ", (t >> 16) & 31, (t >> 21) & 15, ((t >> 25) + 1980) % 100,
         (t >> 11) & 31, (t >> 5) & 63);
  line += attribute_letters(file);
  append(line, " %8.8lX  m%d  %d.%d", static_cast<unsigned long>(file.file_crc), file.method - 0x30,
         file.unpack_version / 10, file.unpack_version % 10);
  return line;
}

void list_archive(Program& program) {
  ArchiveCursor& cursor = program.cursor;
  FileHeader& file = program.file_header;
  const bool verbose = program.settings.command == 'V';

  cursor.archive_file = open_for_reading(program.settings.archive_name);
  if (cursor.archive_file == nullptr) fail(FailKind::open_error, EXIT_FATAL);
  require_main_header(cursor, program.main_header, program.settings.archive_name);

  std::printf("\n ");
  if (cursor.solid) std::printf("Solid ");
  if (program.main_header.flags & MAIN_FLAG_VOLUME) {
    std::printf("%colume ", cursor.solid ? 'v' : 'V');
  } else {
    std::printf("%crchive ", cursor.solid ? 'a' : 'A');
  }
  std::printf("%s\n", terminal_safe(program.settings.archive_name).c_str());

  if (verbose) {
    std::printf("\n Pathname/Comment\n%12.12s", "");
  } else {
    std::printf("\n Name       ");
  }
  std::printf("      Size   Packed  Ratio   Date   Time  Attr   CRC-32  Meth Ver\n");
  std::printf("%s", kRule);

  // The totals are 64-bit: sizes are unsigned 32-bit and add up past 2 GiB.
  long long count = 0;
  long long total_unpacked = 0;
  long long total_packed = 0;
  while (read_file_header(cursor, file, FILE_HEADER_TYPE) > 0) {
    if (match_selection(program.settings.masks, file.name, true)) {
      std::printf("%s", format_entry(file, verbose).c_str());
      if (!(file.flags & FILE_FLAG_FROM_PREV)) {
        ++count;
        total_unpacked += file.unpacked_size;
      }
      total_packed += file.packed_size;
    }
    if (!seek_to(cursor.archive_file, cursor.next_header_pos)) fail(FailKind::read_error, EXIT_FATAL);
  }

  std::printf("\n%s", kRule);
  std::printf("\n%5lld %16lld %8lld %4d%%\n", count, total_unpacked, total_packed,
              packing_ratio(total_packed, total_unpacked));
  if (!close_file(cursor.archive_file)) fail(FailKind::close_error, EXIT_FATAL);
}

}  // namespace dezek
