/*
 * Checks the CRC-32 routines against known results, against themselves when the input is cut in
 * two, and against a plain bit-by-bit calculation.
 */
#include "archive/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace dezek {
namespace {

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Crc32, MatchesTheStandardCheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(crc32_of(bytes(text), text.size()), 0xCBF43926u);
}

// The update function works on the raw register, so a result can be passed straight back in as the
// start of the next piece; the final inversion is left to the caller, hence ~whole below. A null
// pointer is fine when the length is 0.
TEST(Crc32, EmptyRangeLeavesRegisterAndPiecesAddUp) {
  EXPECT_EQ(crc32_update(0x12345678u, nullptr, 0), 0x12345678u);
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const uint32_t whole = crc32_update(CRC32_PRESET, bytes(text), text.size());
  // The text has 43 bytes: cut 0 makes the first piece empty and cut 42 leaves a single byte for
  // the second.
  for (std::size_t cut : {0u, 1u, 10u, 42u}) {
    uint32_t crc = crc32_update(CRC32_PRESET, bytes(text), cut);
    crc = crc32_update(crc, bytes(text) + cut, text.size() - cut);
    EXPECT_EQ(crc, whole) << "cut at " << cut;
  }
  EXPECT_EQ(~whole, 0x414FA339u);
}

// The definition, one bit at a time, against the fast path at every length
// and start offset around its eight-byte steps.
TEST(Crc32, AgreesWithTheBitwiseDefinition) {
  std::string data;
  // The odd step of 37 keeps all 80 byte values distinct modulo 256, so a skipped or swapped byte
  // changes the input.
  for (int i = 0; i < 80; ++i) data += static_cast<char>(i * 37 + 11);
  for (std::size_t from = 0; from < 8; ++from) {
    for (std::size_t length = 0; from + length <= data.size(); ++length) {
      uint32_t expected = CRC32_PRESET;
      for (std::size_t i = from; i < from + length; ++i) {
        expected ^= static_cast<uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
          expected = (expected & 1) ? (expected >> 1) ^ 0xEDB88320u : expected >> 1;
      }
      ASSERT_EQ(crc32_update(CRC32_PRESET, bytes(data) + from, length), expected) << from << "+" << length;
    }
  }
}

}  // namespace
}  // namespace dezek
