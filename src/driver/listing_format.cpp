/*
 * Builds one listing entry as a single string and prints nothing itself. format_entry appends the
 * columns from left to right, so a piece that changes width shifts all that follow it on the line.
 */
#include "driver/listing_format.h"

#include <cstdio>

#include "archive/format.h"
#include "commands/selection.h"
#include "terminal/terminal_text.h"

namespace dezek {
namespace {

// printf into a std::string (entries are built whole so tests can read them).
template <typename... Args>
void append(std::string& out, const char* format, Args... args) {
  // The first call only measures. The buffer has one more byte for the terminating zero, which
  // resize then drops.
  const int size = std::snprintf(nullptr, 0, format, args...);
  if (size <= 0) return;
  std::string piece(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(piece.data(), piece.size(), format, args...);
  piece.resize(static_cast<std::size_t>(size));
  out += piece;
}

std::string attribute_letters(const FileHeader& file) {
  // Five blanks, as wide as the five letters, keep the later columns in place.
  if (file.host_os != HOST_OS_MSDOS) return "     ";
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
  // Must follow the scaling, which can turn a small size into 0: packed 20000 and unpacked 50
  // become 200 and 0.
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
  // Both branches add six characters.
  if (file.flags & (FILE_FLAG_FROM_PREV | FILE_FLAG_TO_NEXT)) {
    line += " Split";
  } else {
    append(line, " %3d%% ", packing_ratio(file.packed_size, file.unpacked_size));
  }
  const uint32_t t = file.file_time;
  // The top seven bits count years from 1980: 45 gives 2025, printed as 25.
  append(line, " %02u-%02u-%02u %02u:%02u ", (t >> 16) & 31, (t >> 21) & 15, ((t >> 25) + 1980) % 100,
         (t >> 11) & 31, (t >> 5) & 63);
  line += attribute_letters(file);
  append(line, " %8.8lX  m%d  %d.%d", static_cast<unsigned long>(file.file_crc), file.method - 0x30,
         file.unpack_version / 10, file.unpack_version % 10);
  return line;
}

}  // namespace dezek
