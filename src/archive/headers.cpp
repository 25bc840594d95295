#include "archive/headers.h"

#include <cstring>
#include <vector>

#include "archive/crc32.h"
#include "archive/failure.h"
#include "archive/format.h"
#include "platform/files.h"

namespace dezek {
namespace {

// A read that fails (as opposed to ending early) fails the run.
long read_or_fail(std::FILE* file, void* buffer, std::size_t count) {
  const long got = read_bytes(file, buffer, count);
  if (got < 0) fail(Failure::read_error);
  return got;
}

void seek_or_fail(std::FILE* file, int64_t position) {
  if (!seek_to(file, position)) fail(Failure::read_error);
}

}  // namespace

uint16_t header_check(const uint8_t* from_type, std::size_t length, const uint8_t* name,
                      std::size_t name_length) {
  uint32_t crc = crc32_update(CRC32_PRESET, from_type, length);
  crc = crc32_update(crc, name, name_length);
  return static_cast<uint16_t>(~crc & 0xFFFF);
}

bool is_folder(const FileHeader& file) {
  if (file.host_os == HOST_OS_UNIX) return (file.attributes & UNIX_TYPE_MASK) == UNIX_TYPE_DIRECTORY;
  return file.host_os == HOST_OS_MSDOS && (file.attributes & ATTR_DIRECTORY) != 0;
}

FileMode file_mode(const FileHeader& file) {
  if (file.host_os == HOST_OS_UNIX) return {FileMode::Kind::stored, file.attributes};
  if (file.host_os == HOST_OS_MSDOS && (file.attributes & ATTR_READ_ONLY))
    return {FileMode::Kind::read_only, 0};
  return {};
}

std::string convert_name(const std::string& stored, uint8_t host_os) {
  std::string name = stored.substr(0, stored.find('\0'));
  for (char& c : name) {
    if (c == '/') c = '\\';
    if (host_os == HOST_OS_MSDOS && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

int read_main_header(ArchiveCursor& cursor, MainHeader& main, ArchiveEvents* events) {
  cursor.solid = false;
  uint8_t marker[MARKER_SIZE];
  if (read_or_fail(cursor.archive_file, marker, sizeof marker) < static_cast<long>(sizeof marker)) return 0;
  if (std::memcmp(marker, MARKER_BLOCK, sizeof marker) != 0) return 0;
  return read_main_header_fields(cursor, main, events);
}

int read_main_header_fields(ArchiveCursor& cursor, MainHeader& main, ArchiveEvents* events) {
  cursor.solid = false;
  uint8_t header[MAIN_HEADER_READ_SIZE];
  if (read_or_fail(cursor.archive_file, header, sizeof header) < static_cast<long>(sizeof header)) return 0;
  main.header_crc = load_le16(header);
  main.header_type = header[2];
  main.flags = load_le16(header + 3);
  main.header_size = load_le16(header + 5);

  if (header_check(header + 2, sizeof header - 2, nullptr, 0) != main.header_crc && events != nullptr)
    events->main_header_broken();
  cursor.solid = (main.flags & MAIN_FLAG_SOLID) != 0;
  // The first block follows the whole main header, however long it says
  // it is; its bytes beyond the 13 read are not interpreted.
  seek_or_fail(cursor.archive_file, cursor.start + static_cast<int64_t>(MARKER_SIZE) + main.header_size);
  return 1;
}

void require_main_header(ArchiveCursor& cursor, MainHeader& main, ArchiveEvents* events) {
  if (read_main_header(cursor, main, events) == 0) fail(Failure::bad_archive);
}

long read_file_header(ArchiveCursor& cursor, FileHeader& file, uint8_t type, ArchiveEvents* events) {
  // Zeroed once per call, not for each block passed over: a short read at
  // the end of the file leaves the bytes of the block before in place.
  uint8_t buffer[FILE_HEADER_FIXED_SIZE] = {};
  for (;;) {
    // A result of 0 leaves the last name in place; the buffers are reused.
    std::string previous_name = std::move(file.name);
    std::string previous_stored = std::move(file.stored_name);
    file = FileHeader{};
    file.name = std::move(previous_name);
    file.stored_name = std::move(previous_stored);

    const long n = read_or_fail(cursor.archive_file, buffer, sizeof buffer);
    if (n == 0) {
      cursor.next_header_pos = tell(cursor.archive_file);
      return 0;
    }

    file.header_crc = load_le16(buffer);
    file.header_type = buffer[2];
    file.flags = load_le16(buffer + 3);
    file.header_size = load_le16(buffer + 5);
    file.packed_size = load_le32(buffer + 7);
    file.unpacked_size = load_le32(buffer + 11);
    file.host_os = buffer[15];
    file.file_crc = load_le32(buffer + 16);
    file.file_time = load_le32(buffer + 20);
    file.unpack_version = buffer[24];
    file.method = buffer[25];
    file.name_size = load_le16(buffer + 26);
    file.attributes = load_le32(buffer + 28);

    if (n < static_cast<long>(BLOCK_HEADER_MIN_SIZE) || file.header_size < BLOCK_HEADER_MIN_SIZE) {
      fail_at(Failure::broken_archive, tell(cursor.archive_file) - n);
    }

    // Every block moves the walk on by at least seven bytes, so a walk over
    // any file ends.
    file.volume = cursor.volume;
    file.offset = tell(cursor.archive_file) - n;
    cursor.next_header_pos = file.offset + file.header_size;
    if (file.flags & BLOCK_FLAG_DATA_SIZE) cursor.next_header_pos += file.packed_size;

    if (file.header_type != type) {
      if (events != nullptr)
        events->block_passed(file.header_type, file.offset, cursor.next_header_pos, buffer);
      seek_or_fail(cursor.archive_file, cursor.next_header_pos);
      continue;
    }

    // A name cannot run past the header that holds it.  One that claims to
    // is read only as far as its header goes: otherwise headers a few bytes
    // apart, each claiming a 64 KiB name, would each make the walk read and
    // check 64 KiB of the archive again, and a walk would cost the square
    // of the archive's size.  Such a header cannot be sound, so it is reported as
    // broken even should its check happen to match the shortened name.
    const std::size_t room =
        file.header_size > FILE_HEADER_FIXED_SIZE ? file.header_size - FILE_HEADER_FIXED_SIZE : 0;
    const bool overruns = file.name_size > room;
    // Every name byte read enters the check.  Bytes missing at the end of
    // the file read as zeros, and the check reports the damage.
    std::vector<uint8_t> stored(overruns ? room : file.name_size, 0);
    if (!stored.empty()) read_or_fail(cursor.archive_file, stored.data(), stored.size());
    file.stored_name.assign(stored.begin(), stored.end());

    // Reported, like the name everywhere else, up to its first NUL byte.
    file.broken = overruns || header_check(buffer + 2, sizeof buffer - 2, stored.data(), stored.size()) !=
                                  file.header_crc;
    if (file.broken && events != nullptr)
      events->file_header_broken(file.stored_name.substr(0, file.stored_name.find('\0')));
    file.name = convert_name(file.stored_name, file.host_os);
    return n + file.name_size;
  }
}

}  // namespace dezek
