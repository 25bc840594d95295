// On-disk layout of a Zek archive: the marker block, block and header sizes
// and the flag bits the reader acts on.  All multi-byte fields are
// little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dezek {

constexpr uint8_t MARKER_BLOCK[7] = {'Z', 'e', 'k', '!', 0x1A, 0x07, 0x00};
constexpr std::size_t MARKER_SIZE = 7;
constexpr std::size_t MAIN_HEADER_READ_SIZE = 13;
constexpr std::size_t BLOCK_HEADER_MIN_SIZE = 7;
constexpr std::size_t FILE_HEADER_FIXED_SIZE = 32;

constexpr uint8_t FILE_HEADER_TYPE = 0x74;

constexpr uint16_t MAIN_FLAG_VOLUME = 0x01;
constexpr uint16_t MAIN_FLAG_SOLID = 0x08;

constexpr uint16_t FILE_FLAG_FROM_PREV = 0x01;
constexpr uint16_t FILE_FLAG_TO_NEXT = 0x02;
constexpr uint16_t FILE_FLAG_ENCRYPTED = 0x04;
constexpr uint16_t BLOCK_FLAG_DATA_SIZE = 0x8000;

// The systems an entry's attributes come from.
constexpr uint8_t HOST_OS_MSDOS = 0;
constexpr uint8_t HOST_OS_UNIX = 3;

// FAT attribute bits, meaningful when host_os is 0.
constexpr uint32_t ATTR_READ_ONLY = 0x01;
constexpr uint32_t ATTR_HIDDEN = 0x02;
constexpr uint32_t ATTR_SYSTEM = 0x04;
constexpr uint32_t ATTR_DIRECTORY = 0x10;
constexpr uint32_t ATTR_ARCHIVE = 0x20;

// The file type in a Unix entry's mode (its attributes).
constexpr uint32_t UNIX_TYPE_MASK = 0170000;
constexpr uint32_t UNIX_TYPE_DIRECTORY = 0040000;

constexpr uint8_t UNPACK_VERSION = 15;
constexpr uint8_t METHOD_STORED = '0';

inline uint16_t load_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t load_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace dezek
