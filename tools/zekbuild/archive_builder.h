// Writes Zek archives byte by byte, including deliberately damaged ones:
// headers with wrong checks or sizes, blocks of other types, stray bytes and
// truncation.  Tests and the fixture tool build every archive they need with
// it; nothing here is used by dezek itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packer/packer.h"

namespace dezek::builder {

using Bytes = std::vector<uint8_t>;

// MS-DOS date and time (seconds are stored halved).
uint32_t dos_time(int year, int month, int day, int hour, int minute, int second = 0);

struct MainHeaderFields {
  uint16_t flags = 0;
  uint8_t header_type = 0x73;
  uint16_t header_size = 13;  // bytes beyond 13 are written as zeros
  bool bad_crc = false;
};

struct FileEntry {
  std::string name;  // stored exactly as given (use '\' or '/')
  Bytes packed;      // the packed data written after the header
  uint32_t unpacked_size = 0;
  uint32_t file_crc = 0;
  uint16_t flags = 0x8000;
  uint8_t host_os = 0;
  uint32_t file_time = 0;
  uint8_t unpack_version = 15;
  uint8_t method = '0';
  uint32_t attributes = 0x20;
  Bytes extra;                          // bytes between the name and the packed data
  std::optional<uint16_t> header_size;  // default 32 + name + extra
  std::optional<uint16_t> name_size;    // default the name's length
  std::optional<uint32_t> packed_size;  // default packed.size()
  bool bad_crc = false;
};

// A stored (method '0') file whose CRC and sizes match its content.
FileEntry stored_file(const std::string& name, const Bytes& content);
// A directory entry (FAT directory attribute, no data).
FileEntry directory_entry(const std::string& name);

// The method byte written for compressed files; only '0' (stored) means
// anything to a reader.
constexpr uint8_t METHOD_PACKED = '3';

// A compressed file of unpack version 15.  `state` is the packer's model of
// the decoder: a fresh stream, or with `continue_solid` the next file of a
// solid stream packed on the state the previous file left.
FileEntry packed_file(const std::string& name, const Bytes& content, PackerState& state, bool continue_solid,
                      const PackOptions& options = {});

// Cuts an entry's packed data into the pieces that consecutive volumes
// carry: piece i takes sizes[i] bytes and the last piece the rest.  The
// pieces are flagged as continuing from the previous and into the next
// volume, and each keeps the whole file's sizes and check.
std::vector<FileEntry> split_pieces(const FileEntry& whole, const std::vector<std::size_t>& sizes);

Bytes to_bytes(const std::string& text);

struct ArchiveBuilder {
  Bytes bytes;

  ArchiveBuilder& marker();
  ArchiveBuilder& main_header(const MainHeaderFields& fields = {});
  ArchiveBuilder& file(const FileEntry& entry);
  // A block of another type, with `data_size` bytes of data when the
  // data-size flag is set.
  ArchiveBuilder& block(uint8_t type, uint16_t flags, uint16_t header_size = 7, uint32_t data_size = 0);
  ArchiveBuilder& raw(const Bytes& more);
  ArchiveBuilder& truncate(std::size_t size);
};

}  // namespace dezek::builder
