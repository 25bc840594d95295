// One archive entry as zekpack writes it: the fields of its file header,
// and its packed data when the entry carries it (the volume writer takes
// the data apart as well, for files too large to hold in memory).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format.h"

namespace dezek::zekpack {

// The method byte written for compressed files; only '0' (stored) means
// anything to a reader.
constexpr uint8_t METHOD_PACKED = '3';

struct Entry {
  std::string name;             // as stored: backslash separated
  std::vector<uint8_t> packed;  // the packed data, when held here
  uint32_t unpacked_size = 0;
  uint32_t file_crc = 0;
  uint16_t flags = BLOCK_FLAG_DATA_SIZE;
  uint8_t host_os = 0;
  uint32_t file_time = 0;
  uint8_t unpack_version = 15;
  uint8_t method = METHOD_STORED;
  uint32_t attributes = ATTR_ARCHIVE;
};

// A folder's entry: no data, the FAT directory attribute.
Entry folder_entry(const std::string& name);

// A stored file whose sizes and check match `content`, held in the entry.
Entry stored_entry(const std::string& name, const std::vector<uint8_t>& content);

// The file header of the piece of `entry` that holds `packed_size` bytes
// of its data, with `flags` added to the entry's own (a piece's place in a
// volume chain).
std::vector<uint8_t> encode_piece_header(const Entry& entry, uint32_t packed_size, uint16_t flags);

}  // namespace dezek::zekpack
