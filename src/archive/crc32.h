// CRC-32 of ISO 3309 / ITU-T V.42 (reflected polynomial 0xEDB88320), the
// check of headers and of every unpacked file.  crc32_update neither presets
// nor complements: callers start at 0xFFFFFFFF and complement at the end, so
// a checksum can be fed in pieces as data passes by.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dezek {

constexpr uint32_t CRC32_PRESET = 0xFFFFFFFFu;

uint32_t crc32_update(uint32_t crc, const uint8_t* data, std::size_t length);

// The complemented CRC-32 of one whole range.
inline uint32_t crc32_of(const uint8_t* data, std::size_t length) {
  return ~crc32_update(CRC32_PRESET, data, length);
}

}  // namespace dezek
