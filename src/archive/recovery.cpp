#include "archive/recovery.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/format.h"
#include "archive/headers.h"
#include "platform/files.h"

namespace dezek {
namespace {

// Pieces of the file are read this large, with enough of the one before
// kept in front of each that a header found near its end is whole.
constexpr std::size_t SCAN_PIECE = std::size_t{1} << 20;
constexpr std::size_t SCAN_OVERLAP = FILE_HEADER_FIXED_SIZE + SCAN_NAME_LIMIT + 1024;

// The fixed fields of a file header as an archiver writes them: what a
// random run of bytes almost never is.  Checked before the check value,
// which costs a CRC over the header and its name.
bool plausible_values(uint16_t flags, uint16_t header_size, uint16_t name_size, uint8_t host, uint8_t version,
                      uint8_t method) {
  if ((flags & BLOCK_FLAG_DATA_SIZE) == 0 || (flags & 0x7F00) != 0) return false;
  if (name_size == 0 || name_size > SCAN_NAME_LIMIT) return false;
  if (header_size < FILE_HEADER_FIXED_SIZE + name_size ||
      header_size > FILE_HEADER_FIXED_SIZE + name_size + 1024)
    return false;
  return host <= 5 && version != 0 && version <= 99 && method >= '0' && method <= '5';
}

bool plausible_header(const uint8_t* h, std::size_t available) {
  if (available < FILE_HEADER_FIXED_SIZE) return false;
  const uint16_t name_size = load_le16(h + 26);
  return plausible_values(load_le16(h + 3), load_le16(h + 5), name_size, h[15], h[24], h[25]) &&
         available >= FILE_HEADER_FIXED_SIZE + name_size;
}

bool check_matches(const uint8_t* h) {
  const uint16_t name_size = load_le16(h + 26);
  return header_check(h + 2, FILE_HEADER_FIXED_SIZE - 2, h + FILE_HEADER_FIXED_SIZE, name_size) ==
         load_le16(h);
}

// Calls `look(buffer, length, offset_of_buffer, last)` over the file from
// `from` in overlapping pieces; `look` returns the offset of what it found
// in the piece, or -1 to go on.  Positions past `length - SCAN_OVERLAP` are
// looked at in the next piece, unless this one is the last.
template <typename Look>
int64_t scan(std::FILE* file, int64_t from, Look look) {
  if (from < 0 || !seek_to(file, from)) return -1;
  std::vector<uint8_t> buffer(SCAN_PIECE + SCAN_OVERLAP);
  std::size_t held = 0;
  int64_t base = from;
  for (;;) {
    const long got = read_bytes(file, buffer.data() + held, buffer.size() - held);
    if (got < 0) return -1;
    held += static_cast<std::size_t>(got);
    const bool last = held < buffer.size();
    const std::size_t end = last ? held : held - SCAN_OVERLAP;
    const int64_t found = look(buffer.data(), held, end, base);
    if (found >= 0) return found;
    if (last) return -1;
    std::memmove(buffer.data(), buffer.data() + end, held - end);
    held -= end;
    base += static_cast<int64_t>(end);
  }
}

}  // namespace

int64_t find_marker(std::FILE* file, int64_t from) {
  return scan(file, from,
              [](const uint8_t* data, std::size_t held, std::size_t end, int64_t base) -> int64_t {
                for (std::size_t at = 0; at < end;) {
                  const void* hit = std::memchr(data + at, MARKER_BLOCK[0], end - at);
                  if (hit == nullptr) return -1;
                  at = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - data);
                  if (held - at >= MARKER_SIZE && std::memcmp(data + at, MARKER_BLOCK, MARKER_SIZE) == 0)
                    return base + static_cast<int64_t>(at);
                  ++at;
                }
                return -1;
              });
}

int64_t find_file_header(std::FILE* file, int64_t from) {
  return scan(file, from,
              [](const uint8_t* data, std::size_t held, std::size_t end, int64_t base) -> int64_t {
                // The type byte is the third of a header: search for it, and look at
                // the header it would belong to.
                for (std::size_t at = 2; at < end + 2 && at < held;) {
                  const void* hit = std::memchr(data + at, FILE_HEADER_TYPE, std::min(end + 2, held) - at);
                  if (hit == nullptr) return -1;
                  at = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - data);
                  const uint8_t* header = data + at - 2;
                  if (plausible_header(header, held - (at - 2)) && check_matches(header))
                    return base + static_cast<int64_t>(at - 2);
                  ++at;
                }
                return -1;
              });
}

bool header_may_start_inside(const uint8_t* data, std::size_t length, std::size_t held) {
  for (std::size_t at = 3; at < length + 2 && at < held;) {
    const void* hit = std::memchr(data + at, FILE_HEADER_TYPE, std::min(length + 2, held) - at);
    if (hit == nullptr) return false;
    at = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - data);
    // A header whose fixed part runs past the end of the volume is never
    // found; its name, and so its check, is not looked at here.
    const uint8_t* h = data + at - 2;
    if (held - (at - 2) >= FILE_HEADER_FIXED_SIZE &&
        plausible_values(load_le16(h + 3), load_le16(h + 5), load_le16(h + 26), h[15], h[24], h[25]))
      return true;
    ++at;
  }
  return false;
}

bool plausible_fields(const FileHeader& file) {
  // A header of this kind has nothing between its name and its data: one
  // whose sizes leave room there was damaged in one of them.
  return plausible_values(file.flags, file.header_size, file.name_size, file.host_os, file.unpack_version,
                          file.method) &&
         file.header_size == FILE_HEADER_FIXED_SIZE + file.name_size;
}

bool uniform_bytes(std::FILE* file, int64_t from, int64_t to) {
  if (from >= to) return true;
  if (!seek_to(file, from)) return false;
  std::vector<uint8_t> buffer(
      static_cast<std::size_t>(std::min<int64_t>(to - from, static_cast<int64_t>(SCAN_PIECE))));
  int value = -1;
  for (int64_t left = to - from; left > 0;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
    if (read_bytes(file, buffer.data(), want) != static_cast<long>(want)) return false;
    if (value < 0) value = buffer[0];
    for (std::size_t i = 0; i < want; ++i) {
      if (buffer[i] != value) return false;
    }
    left -= static_cast<int64_t>(want);
  }
  return true;
}

bool sound_file_header_at(std::FILE* file, int64_t at) {
  if (!seek_to(file, at)) return false;
  uint8_t header[FILE_HEADER_FIXED_SIZE + SCAN_NAME_LIMIT];
  const long got = read_bytes(file, header, FILE_HEADER_FIXED_SIZE);
  if (got < static_cast<long>(FILE_HEADER_FIXED_SIZE) || header[2] != FILE_HEADER_TYPE) return false;
  const uint16_t name_size = load_le16(header + 26);
  if (name_size > SCAN_NAME_LIMIT) return false;
  if (read_bytes(file, header + FILE_HEADER_FIXED_SIZE, name_size) != static_cast<long>(name_size))
    return false;
  return plausible_header(header, FILE_HEADER_FIXED_SIZE + name_size) && check_matches(header);
}

bool known_block_type(uint8_t type) { return type >= 0x72 && type <= 0x7B; }

int64_t chain_stop(std::FILE* file, int64_t at, int64_t size) {
  // A chain this long is evidence enough; the bound keeps a walk that
  // checks many candidates from reading a large archive again each time.
  constexpr int MOST_STEPS = 1 << 16;
  for (int step = 0; step < MOST_STEPS; ++step) {
    if (size < 0 || at >= size) return at;
    uint8_t block[FILE_HEADER_FIXED_SIZE] = {};
    if (!seek_to(file, at)) return at;
    const long got = read_bytes(file, block, sizeof block);
    if (got < static_cast<long>(BLOCK_HEADER_MIN_SIZE)) return at;
    const uint8_t type = block[2];
    const uint16_t flags = load_le16(block + 3);
    const uint16_t header_size = load_le16(block + 5);
    if (header_size < BLOCK_HEADER_MIN_SIZE) return at;
    int64_t next = at + header_size;
    if (type == FILE_HEADER_TYPE) {
      if (!sound_file_header_at(file, at)) return at;
      next += load_le32(block + 7);
    } else if (known_block_type(type)) {
      if (flags & BLOCK_FLAG_DATA_SIZE) {
        if (got < 11) return at;
        next += load_le32(block + 7);
      }
    } else {
      return at;
    }
    if (next > size) return at;
    at = next;
  }
  return size;
}

bool nested_archive_before(std::FILE* file, int64_t at, int64_t own_marker) {
  // A main header is at least 13 bytes long and at most 64 KiB.
  const int64_t nearest = at - static_cast<int64_t>(MARKER_SIZE + MAIN_HEADER_READ_SIZE);
  if (nearest < 0) return false;
  const int64_t farthest = std::max<int64_t>(0, at - static_cast<int64_t>(MARKER_SIZE) - 0xFFFF);
  std::vector<uint8_t> before(static_cast<std::size_t>(at - farthest));
  if (!seek_to(file, farthest) ||
      read_bytes(file, before.data(), before.size()) != static_cast<long>(before.size()))
    return false;
  for (int64_t marker = nearest; marker >= farthest; --marker) {
    const uint8_t* m = before.data() + (marker - farthest);
    if (marker == own_marker || std::memcmp(m, MARKER_BLOCK, MARKER_SIZE) != 0) continue;
    if (marker + static_cast<int64_t>(MARKER_SIZE) + load_le16(m + MARKER_SIZE + 5) == at) return true;
  }
  return false;
}

bool damaged_marker_at_start(std::FILE* file) {
  uint8_t marker[MARKER_SIZE] = {};
  if (!seek_to(file, 0) || read_bytes(file, marker, sizeof marker) != static_cast<long>(sizeof marker))
    return false;
  std::size_t same = 0;
  for (std::size_t i = 0; i < MARKER_SIZE; ++i) same += marker[i] == MARKER_BLOCK[i] ? 1 : 0;
  return same >= MARKER_SIZE - 2 && same < MARKER_SIZE;
}

}  // namespace dezek
