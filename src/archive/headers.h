// Reading the marker block, the main header and the file headers of one
// archive or volume file.
//
// The reader owns no file: the caller opens cursor.archive_file, calls
// require_main_header, then read_file_header repeatedly, each time seeking
// either to next_header_pos (to pass over the data) or to the start of the
// packed data (to read it).  A header whose check fails is reported to the
// events, when there are any, and then used as read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/archive_events.h"
#include "platform/stored_metadata.h"

namespace dezek {

struct MainHeader {
  uint16_t header_crc = 0;
  uint8_t header_type = 0;
  uint16_t flags = 0;
  uint16_t header_size = 0;
};

struct FileHeader {
  uint16_t header_crc = 0;
  uint8_t header_type = 0;
  uint16_t flags = 0;
  uint16_t header_size = 0;
  uint32_t packed_size = 0;
  uint32_t unpacked_size = 0;
  uint8_t host_os = 0;
  uint32_t file_crc = 0;
  uint32_t file_time = 0;
  uint8_t unpack_version = 0;
  uint8_t method = 0;
  uint16_t name_size = 0;
  uint32_t attributes = 0;
  // The path with backslash separators, lower-cased when host_os is 0, up
  // to its first NUL byte (a name is a C string to everything that uses it).
  std::string name;
  // The name's bytes exactly as stored (as far as its header holds them),
  // for callers that show or match them before any folding.
  std::string stored_name;
  // The header's check failed (or its name overran it); it is used as read.
  bool broken = false;
  // A tolerant walk found the header by searching, and nothing around it
  // bears it out: it may belong to something stored inside a file's data.
  bool uncertain = false;
  // Where the header is: the volume of the chain (0 the first) and the
  // offset of its first byte in that file.
  std::size_t volume = 0;
  int64_t offset = 0;
};

struct ArchiveCursor {
  std::FILE* archive_file = nullptr;
  int64_t next_header_pos = 0;  // the block after the file header read last
  std::FILE* packed_file = nullptr;
  bool solid = false;
  int64_t packed_left = 0;
  bool continues_next = false;
  std::size_t volume = 0;  // which volume of the chain archive_file is, 0 the first
  int64_t start = 0;       // where the marker block is in archive_file
  int64_t size = -1;       // archive_file's size, -1 when unknown
};

// 1 when the marker block and main header were read (a failed header check
// is only reported), 0 when the file is not an archive.  A failed read
// fails the run (read_error).
int read_main_header(ArchiveCursor& cursor, MainHeader& main, ArchiveEvents* events = nullptr);

// read_main_header after the marker block: reads the main header at the
// current position (the marker's end).
int read_main_header_fields(ArchiveCursor& cursor, MainHeader& main, ArchiveEvents* events = nullptr);

// As read_main_header, but a file that is not an archive fails the run
// (bad_archive).
void require_main_header(ArchiveCursor& cursor, MainHeader& main, ArchiveEvents* events = nullptr);

// Skips blocks of other types and reads the next file header of `type`.
// Returns the bytes read for it (32 + name_size), or 0 at the end of the
// file, when `file` is left with zero fixed fields.  A block header too
// short to be one fails the run (broken_archive).
long read_file_header(ArchiveCursor& cursor, FileHeader& file, uint8_t type, ArchiveEvents* events = nullptr);

// The low 16 bits of the complemented CRC-32 over a header's bytes from the
// type byte on (and, for a file header, its stored name).
uint16_t header_check(const uint8_t* from_type, std::size_t length, const uint8_t* name,
                      std::size_t name_length);

// A folder entry: an MS-DOS entry with the directory attribute, or a Unix
// entry whose mode says directory.
bool is_folder(const FileHeader& file);

// The permissions an extracted file gets: the stored mode of a Unix entry,
// read-only for an MS-DOS entry with that attribute, else as created.
FileMode file_mode(const FileHeader& file);

// Folds a stored name into the form used everywhere else: '/' becomes '\',
// and letters are lower-cased when the archive was made on MS-DOS.
std::string convert_name(const std::string& stored, uint8_t host_os);

}  // namespace dezek
