#include "archive/crc32.h"

#include <array>

namespace dezek {
namespace {

// Built once, at compile time: one table look-up per byte.
constexpr std::array<uint32_t, 256> build_crc32_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrc32Table = build_crc32_table();

}  // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ kCrc32Table[(crc ^ data[i]) & 0xFF];
  return crc;
}

}  // namespace dezek
