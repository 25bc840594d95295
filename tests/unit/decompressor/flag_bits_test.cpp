/*
 * Checks how flag bits select the kind of the next token and how flag bytes are fetched from the
 * packed stream. Bits leave the top of d_.flag_byte while d_.flag_bits_left counts those still
 * unused; when none is left, the next request decodes a new byte through H4 and the flag rank
 * list. The tests set weights and flag bits by hand or load coded bits, then compare the result,
 * the bits used and the state left behind.
 */
#include "decompressor/flag_bits.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace dezek::test {
namespace {

class FlagBitsTest : public DecoderTest {};

TEST_F(FlagBitsTest, FlagCodesNameTheTokenByWeights) {
  struct Case {
    uint8_t literal_mode;
    uint16_t long_match_weight, literal_weight;
    uint8_t flag_byte;
    TokenKind kind;
    int bits_taken;
  };
  // A 1 picks the kind with the leading weight, 01 the other kind and 00 a short match. Long
  // matches lead only when their weight is strictly greater.
  const Case cases[] = {
      {0, 128, 128, 0x80, TokenKind::LITERAL, 1},  // a tie favours literals
      {0, 144, 128, 0x80, TokenKind::LONG_MATCH, 1},  {0, 128, 144, 0x80, TokenKind::LITERAL, 1},
      {0, 128, 128, 0x40, TokenKind::LONG_MATCH, 2},  {0, 144, 128, 0x40, TokenKind::LITERAL, 2},
      {0, 128, 128, 0x00, TokenKind::SHORT_MATCH, 2}, {0, 255, 0, 0x3F, TokenKind::SHORT_MATCH, 2},
      {1, 128, 128, 0x00, TokenKind::LITERAL, 0},  // literal mode takes no flag bit
      {1, 144, 128, 0xFF, TokenKind::LITERAL, 0},
  };
  for (const Case& c : cases) {
    state().literal_mode = c.literal_mode;
    state().long_match_weight = c.long_match_weight;
    state().literal_weight = c.literal_weight;
    d_.flag_byte = c.flag_byte;
    d_.flag_bits_left = 8;
    EXPECT_EQ(next_token_kind(d_), c.kind)
        << "flag byte " << int{c.flag_byte} << " mode " << int{c.literal_mode};
    EXPECT_EQ(8 - d_.flag_bits_left, c.bits_taken) << "flag byte " << int{c.flag_byte};
    EXPECT_EQ(d_.flag_byte, static_cast<uint8_t>(c.flag_byte << c.bits_taken));
  }
}

TEST_F(FlagBitsTest, FlagByteIsTheValueAtTheCodedRank) {
  struct Case {
    unsigned rank;
    uint8_t value;
  };
  const Case cases[] = {{0, 0x00}, {1, 0xFF}, {2, 0xFE}, {255, 0x01}};
  for (const Case& c : cases) {
    // Decoding promotes the value and moves another into its rank, so the expected rank-to-value
    // pairs hold only for a fresh list.
    reset_decoder_state(state());
    load_bits(code_string(H4, c.rank));
    read_flag_byte(d_);
    EXPECT_EQ(d_.flag_byte, c.value) << c.rank;
    EXPECT_EQ(bits_consumed(), code_string(H4, c.rank).size());
    EXPECT_EQ(state().flag_ranks[0], (c.value << 8) | 1) << "promoted to the front";
  }
}

TEST_F(FlagBitsTest, OneFlagByteServesEightBits) {
  load_bits(code_string(H4, 1) + code_string(H4, 1));  // 0xFF; then rank 1, which by then holds 0x00
  d_.flag_bits_left = 0;
  EXPECT_EQ(take_flag_bit(d_), 1u);
  EXPECT_EQ(d_.flag_bits_left, 7);
  EXPECT_EQ(bits_consumed(), 5u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(take_flag_bit(d_), 1u);
  EXPECT_EQ(bits_consumed(), 5u);
  // The ninth bit needs the next flag byte: rank 1 now holds 0x00.
  EXPECT_EQ(take_flag_bit(d_), 0u);
  EXPECT_EQ(bits_consumed(), 10u);
}

TEST_F(FlagBitsTest, NextFlagByteIsReadBetweenTheTwoBitsOfAToken) {
  load_bits(code_string(H4, 1) + "0101");  // 0xFF
  // One unused 0 bit forces a refill in the middle of the token. With the tied weights of a fresh
  // start, 01 means a long match.
  d_.flag_byte = 0x00;
  d_.flag_bits_left = 1;
  EXPECT_EQ(next_token_kind(d_), TokenKind::LONG_MATCH);  // 0 from the old byte, 1 from the new
  EXPECT_EQ(bits_consumed(), 5u);
  EXPECT_EQ(d_.flag_bits_left, 7);
  EXPECT_EQ(d_.flag_byte, 0xFE);
}

}  // namespace
}  // namespace dezek::test
