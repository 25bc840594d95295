#include "archive/crc32.h"

#include <array>

namespace dezek {
namespace {

// Slicing by eight: table k holds the CRC of a byte followed by k zero
// bytes, so eight input bytes are folded in with eight independent look-ups
// instead of a chain of eight dependent ones.  Every unpacked byte passes
// through here, and the byte-at-a-time loop cost as much as decoding.
// The tables are built at compile time.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables build_crc32_tables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    tables[0][i] = value;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const uint32_t previous = tables[k - 1][i];
      tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr Tables kTables = build_crc32_tables();

uint32_t load_le32_bytes(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* data, std::size_t length) {
  while (length >= 8) {
    const uint32_t low = crc ^ load_le32_bytes(data);
    const uint32_t high = load_le32_bytes(data + 4);
    crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
          kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
          kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    data += 8;
    length -= 8;
  }
  for (; length > 0; --length, ++data) crc = (crc >> 8) ^ kTables[0][(crc ^ *data) & 0xFF];
  return crc;
}

}  // namespace dezek
