#include "decompressor/bit_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace dezek::test {
namespace {

class BitInputTest : public DecoderTest {};

TEST_F(BitInputTest, PeekTakesSixteenBitsAcrossBytesMostSignificantFirst) {
  load_bytes({0xA5, 0x3C, 0x0F});
  const std::string stream = "101001010011110000001111";
  for (unsigned bit_pos = 0; bit_pos < 8; ++bit_pos) {
    set_bit_position(d_, bit_pos);
    EXPECT_EQ(peek_bits(d_), std::stoul(stream.substr(bit_pos, 16), nullptr, 2)) << bit_pos;
  }
  set_bit_position(d_, 3);
  EXPECT_EQ(peek_bits(d_), 0x29E0);
  EXPECT_EQ(bits_consumed(), 3u);  // a peek consumes nothing
}

TEST_F(BitInputTest, SkipMovesTheCursorByBits) {
  for (unsigned i = 0; i < INPUT_BUFFER_SIZE; ++i) area_.input[i] = static_cast<uint8_t>(i * 37 + 11);
  struct Case {
    uint32_t from, n;
  };
  const Case cases[] = {{3, 13}, {0, 0}, {47, 1}, {7, 16}, {10, 5}, {64001, 15}};
  for (const Case& c : cases) {
    set_bit_position(d_, c.from);
    skip_bits(d_, c.n);
    EXPECT_EQ(bits_consumed(), c.from + c.n) << c.from << " +" << c.n;
    // What follows is the stream from the new position, as a fresh start there reads it.
    const uint16_t next = peek_bits(d_);
    set_bit_position(d_, c.from + c.n);
    EXPECT_EQ(next, peek_bits(d_)) << c.from << " +" << c.n;
  }
}

// Fills keep the stream whole however many bits each step takes: a walk of
// uneven reads gives the bits of the bytes in order, across many fills.
TEST_F(BitInputTest, ReadsAcrossFillsFollowTheStream) {
  std::vector<uint8_t> bytes(600);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 151 + 7);
  load_bytes(bytes);
  std::size_t at = 0;
  for (unsigned step = 0; at + 16 <= bytes.size() * 8; ++step) {
    const unsigned n = 1 + step * 7 % 16;
    if (step % 3 == 0) fill_bits(d_);
    unsigned expected = 0;
    for (unsigned i = 0; i < n; ++i) {
      const unsigned byte = bytes[(at + i) / 8];
      expected = expected * 2 + ((byte >> (7 - (at + i) % 8)) & 1u);
    }
    ASSERT_EQ(read_bits(d_, n), expected) << "at bit " << at;
    at += n;
    ASSERT_EQ(bits_consumed(), at);
  }
}

TEST_F(BitInputTest, ReadBitsConsumesWhatItReturns) {
  load_bits("101 0000000011111111 1 0110110");
  EXPECT_EQ(read_bits(d_, 3), 5u);
  EXPECT_EQ(read_bits(d_, 16), 0x00FFu);
  EXPECT_EQ(read_bits(d_, 1), 1u);
  EXPECT_EQ(read_bits(d_, 7), 0x36u);
  EXPECT_EQ(bits_consumed(), 27u);
}

TEST_F(BitInputTest, ReadCodeConsumesTheLengthOfTheTableSymbol) {
  // H2: twelve 1 bits are symbol 256, read back as 0 with symbol 0's length.
  load_bits("111111111111 0000");
  EXPECT_EQ(read_code(d_, H2), 0u);
  EXPECT_EQ(bits_consumed(), 4u);
  load_bits("1011");
  EXPECT_EQ(read_code(d_, S0), 1u);
  EXPECT_EQ(bits_consumed(), 3u);
}

TEST_F(BitInputTest, FirstFillAsksForTheWholeBuffer) {
  std::vector<std::pair<const uint8_t*, uint16_t>> calls;
  read_ = [&](uint8_t* buffer, uint16_t count) {
    calls.emplace_back(buffer, count);
    std::memset(buffer, 0x5A, count);
    return int{count};
  };
  ASSERT_EQ(refill_input(d_, true), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, area_.input);
  EXPECT_EQ(calls[0].second, 8192);
  EXPECT_EQ(bits_consumed(), 0u);
  EXPECT_EQ(d_.input_valid, 8192u);
}

TEST_F(BitInputTest, RefillKeepsTheUnreadTailAndTheBitPosition) {
  for (unsigned i = 0; i < INPUT_BUFFER_SIZE; ++i) area_.input[i] = static_cast<uint8_t>(i * 7);
  d_.input_valid = 8192;
  set_bit_position(d_, 8185 * 8 + 5);
  const uint16_t peeked_before = peek_bits(d_);
  std::vector<uint8_t> tail(area_.input + 8185, area_.input + 8192);
  std::vector<std::pair<const uint8_t*, uint16_t>> calls;
  read_ = [&](uint8_t* buffer, uint16_t count) {
    calls.emplace_back(buffer, count);
    std::memset(buffer, 0xEE, count);
    return int{count};
  };
  ASSERT_EQ(refill_input(d_, false), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, area_.input + 7);
  EXPECT_EQ(calls[0].second, 8185);
  EXPECT_EQ(std::vector<uint8_t>(area_.input, area_.input + 7), tail);
  EXPECT_EQ(area_.input[7], 0xEE);
  EXPECT_EQ(bits_consumed(), 5u);
  EXPECT_EQ(peek_bits(d_), peeked_before);
  EXPECT_EQ(d_.input_valid, 8192u);
}

// Past a short read the buffer reads as zeros, spare bytes and all, never
// as what was there before (another file's data).
TEST_F(BitInputTest, ShortReadClearsTheRestAndCountsOnlyDeliveredOnes) {
  std::memset(area_.input, 0x33, INPUT_REGION_SIZE);
  d_.input_valid = 8192;
  set_bit_position(d_, 8180 * 8);
  read_ = [](uint8_t* buffer, uint16_t) {
    buffer[0] = 0x99;
    return 1;
  };
  ASSERT_EQ(refill_input(d_, false), 0);  // fewer bytes than asked is no error
  EXPECT_EQ(area_.input[11], 0x33);       // kept from the tail
  EXPECT_EQ(area_.input[12], 0x99);
  EXPECT_EQ(area_.input[13], 0);
  EXPECT_EQ(area_.input[8191], 0);
  EXPECT_EQ(area_.input[INPUT_REGION_SIZE - 1], 0);
  EXPECT_EQ(d_.input_valid, 13u);

  // Once short, later deliveries land behind stale bytes and do not count.
  set_bit_position(d_, 8180 * 8);
  ASSERT_EQ(refill_input(d_, false), 0);
  EXPECT_EQ(d_.input_valid, 0u);
}

TEST_F(BitInputTest, ReadFailureIsReported) {
  read_ = [](uint8_t*, uint16_t) { return -1; };
  EXPECT_EQ(refill_input(d_, true), -1);
  set_bit_position(d_, 8190 * 8);
  EXPECT_EQ(refill_input(d_, false), -1);
}

TEST_F(BitInputTest, OverrunMeansConsumedPastTheValidBytes) {
  load_bytes(std::vector<uint8_t>(100, 0));
  struct Case {
    uint32_t position;
    bool overrun;
  };
  const Case cases[] = {{99 * 8 + 7, false}, {100 * 8, false}, {100 * 8 + 1, true}, {101 * 8, true}};
  for (const Case& c : cases) {
    set_bit_position(d_, c.position);
    EXPECT_EQ(input_overrun(d_), c.overrun) << c.position;
  }
}

}  // namespace
}  // namespace dezek::test
