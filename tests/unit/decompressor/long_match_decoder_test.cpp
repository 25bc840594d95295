/*
 * Checks the decoding of one long match: a length symbol, then a distance rank and seven low
 * distance bits. Two running averages choose the code sets for length and rank, the rank list
 * turns the rank into the high part of the distance, and the bonuses depend on distance and on a
 * threshold held in the state. Decoding also updates the averages, the bias, the threshold, the
 * weights and the distance history, so what one match leaves behind governs how the next is read.
 * Most tests reset the state, set a few fields, decode one match and compare the results.
 */
#include "decompressor/long_match_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace dezek::test {
namespace {

class LongMatchDecoderTest : public DecoderTest {
 protected:
  // Bits of a long match with length symbol n and distance high part at
  // `rank`, for the averages currently in the state.
  std::string match_bits(unsigned n, unsigned rank, unsigned low) {
    // The sets are picked from the averages as they stand now, so the bits must be built before
    // the match is decoded and after a test has set its averages.
    BitWriter bits;
    const uint16_t length_avg = state().long_length_avg;
    if (length_avg >= 122) {
      bits.put_code(H1, n);
    } else if (length_avg >= 64) {
      bits.put_code(H0, n);
    } else if (n < 8) {
      bits.put_code(U8, n);
    } else {
      // Eight zero bits announce the plain form, in which the symbol follows as a full byte; the
      // short codes written by U8 reach only 0 to 7.
      bits.put("00000000");
      bits.put_value(n, 8);
    }
    const uint16_t rank_avg = state().distance_rank_avg;
    bits.put_code(rank_avg >= 0x2900 ? H4 : rank_avg >= 0x0700 ? H3 : H2, rank);
    bits.put_value(low, 7);
    std::string text;
    // Turns the packed bytes back into text, highest bit first. Stopping at bit_count leaves out
    // the padding of the last byte.
    for (std::size_t i = 0; i < bits.bit_count(); ++i)
      text += ((bits.bytes()[i / 8] >> (7 - i % 8)) & 1) != 0 ? '1' : '0';
    return text;
  }
  // Decodes one long match; after a fresh start rank r holds high part r.
  void decode(unsigned n, uint16_t distance) {
    // Using distance / 128 as the rank is right only while that rank still holds the same high
    // part, which promotions can change.
    const std::string bits = match_bits(n, distance / 128, distance % 128);
    load_bits(bits);
    decode_long_match(d_);
    // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(bits_consumed(), bits.size());
  }
};

TEST_F(LongMatchDecoderTest, LengthSymbolFormsBelowAverage64) {
  struct Case {
    std::string bits;
    unsigned n;
  };
  const Case cases[] = {{"1", 0},
                        {"01", 1},
                        {"00000001", 7},
                        {"00000000"
                         "01100100",
                         100},
                        {"00000000"
                         "00000101",
                         5},  // the plain form also covers 0 to 7
                        {"00000000"
                         "11111111",
                         255},
                        {"00000000"
                         "00000000",
                         0}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    const std::string bits = c.bits + code_string(H2, 7) + "1101000";  // distance 7*128 + 104 = 1000
    load_bits(bits);
    decode_long_match(d_);
    EXPECT_EQ(bits_consumed(), bits.size()) << c.bits;
    // Distance 1000 lies above 256 and below 0x2001, so no bonus applies and the length is exactly
    // n + 3.
    EXPECT_EQ(state().last_length, c.n + 3) << c.bits;
    EXPECT_EQ(state().last_distance, 1000) << c.bits;
    // The average starts at 0, so the result is the symbol less a 32nd of it: 255 - 7 = 248, 100 -
    // 3 = 97.
    EXPECT_EQ(state().long_length_avg, c.n - c.n / 32) << c.bits;
  }
}

TEST_F(LongMatchDecoderTest, LengthAverageChoosesTheSet) {
  struct Case {
    uint16_t avg;
    CodeSet set;
  };
  const Case cases[] = {{63, U8}, {64, H0}, {121, H0}, {122, H1}, {0xFFFF, H1}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().long_length_avg = c.avg;
    // Symbol 5 has a different length in each set, 6 bits in U8, 5 in H0 and 4 in H1, so reading
    // with the wrong set disturbs the bit count.
    const std::string bits = code_string(c.set, 5) + code_string(H2, 7) + "1101000";
    load_bits(bits);
    decode_long_match(d_);
    EXPECT_EQ(bits_consumed(), bits.size()) << c.avg;
    EXPECT_EQ(state().last_length, 8) << c.avg;
    // From 63 the sum is 68 and the new average 66, so the next length would be read with H0.
    const unsigned sum = (c.avg + 5u) & 0xFFFF;
    EXPECT_EQ(state().long_length_avg, sum - sum / 32) << c.avg;
  }
}

TEST_F(LongMatchDecoderTest, RankAverageChoosesTheDistanceSet) {
  struct Case {
    uint16_t avg;
    CodeSet set;
  };
  const Case cases[] = {{0, H2}, {0x06FF, H2}, {0x0700, H3}, {0x28FF, H3}, {0x2900, H4}, {0xFFFF, H4}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().distance_rank_avg = c.avg;
    // The leading 1 is length symbol 0 in U8, valid because the length average is 0 after the
    // reset.
    const std::string bits = "1" + code_string(c.set, 7) + "1101000";
    load_bits(bits);
    decode_long_match(d_);
    EXPECT_EQ(bits_consumed(), bits.size()) << std::hex << c.avg;
    EXPECT_EQ(state().last_distance, 1000) << std::hex << c.avg;
    // For 0x06FF the sum is 0x0706, and taking off 7 gives 0x06FF again.
    const unsigned sum = (c.avg + 7u) & 0xFFFF;
    EXPECT_EQ(state().distance_rank_avg, sum - sum / 256) << std::hex << c.avg;
  }
}

TEST_F(LongMatchDecoderTest, DistanceHighPartComesFromItsRankAndIsPromoted) {
  load_bits("1" + code_string(H2, 5) + "0000011");
  decode_long_match(d_);
  EXPECT_EQ(state().last_distance, 5 * 128 + 3);
  // Ranks 0 to 31 start at weight 7, so the promoted entry goes to the front of that group with
  // weight 8, and the entry from rank 0 takes its place at rank 5.
  EXPECT_EQ(state().distance_ranks[0], (5 << 8) | 8);
  // Rank 0 now holds high part 5.
  load_bits("1" + code_string(H2, 0) + "0000001");
  decode_long_match(d_);
  EXPECT_EQ(state().last_distance, 5 * 128 + 1);
  EXPECT_EQ(state().old_distances[0], 5 * 128 + 3);
  EXPECT_EQ(state().old_distances[1], 5 * 128 + 1);
  EXPECT_EQ(state().old_distance_next, 2);
}

TEST_F(LongMatchDecoderTest, DistanceWeight255RenormalisesFirst) {
  state().distance_ranks[3] = (3 << 8) | 255;
  load_bits("1" + code_string(H2, 3) + "0000000");
  decode_long_match(d_);
  EXPECT_EQ(state().last_distance, 3 * 128);
  EXPECT_EQ(state().distance_ranks[0], (3 << 8) | 8);
  // Renormalising gives each rank the weight 7 - rank / 32, so rank 3 gets 7 and rank 255 gets 0.
  // Then high part 3 is promoted to the front and high part 0 drops to rank 3.
  EXPECT_EQ(state().distance_ranks[3], (0 << 8) | 7);
  EXPECT_EQ(state().distance_ranks[255], (255 << 8) | 0);
}

TEST_F(LongMatchDecoderTest, LengthBonuses) {
  struct Case {
    unsigned n;
    uint16_t distance, bonus_from;
    unsigned length;
  };
  // The length is n + 3, plus 8 up to distance 256 and plus 1 from the bonus distance on, both
  // limits included. So 255 at distance 256 gives 266.
  const Case cases[] = {
      {0, 0, 0x2001, 11},      {0, 256, 0x2001, 11},    {0, 257, 0x2001, 3},        {0, 0x2000, 0x2001, 3},
      {0, 0x2001, 0x2001, 4},  {0, 32767, 0x2001, 4},   {0, 0x7EFF, 0x7F00, 3},     {0, 0x7F00, 0x7F00, 4},
      {255, 256, 0x2001, 266}, {255, 257, 0x2001, 258}, {255, 0x2001, 0x2001, 259},
  };
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().length_bonus_distance = c.bonus_from;
    const int64_t before = d_.dest_remaining;
    decode(c.n, c.distance);
    EXPECT_EQ(state().last_length, c.length) << c.n << " " << c.distance;
    EXPECT_EQ(state().last_distance, c.distance);
    EXPECT_EQ(d_.dest_remaining, before - c.length);
  }
}

TEST_F(LongMatchDecoderTest, BiasCountsShortestMatchesBelowTheBonusDistance) {
  struct Case {
    unsigned n;
    uint16_t distance, bias, new_bias;
  };
  // Symbols 1 and 4 leave the bias alone. Symbol 0 raises it up to and including the bonus
  // distance, where 255 stays 255; the rest lower it, but not below 0.
  const Case cases[] = {{1, 1000, 10, 10},   {4, 0x3000, 10, 10},  {0, 0x2001, 10, 11}, {0, 0x2002, 10, 9},
                        {0, 1000, 255, 255}, {0, 0x2002, 0, 0},    {2, 1000, 10, 9},    {3, 1000, 0, 0},
                        {5, 1000, 10, 9},    {100, 1000, 177, 176}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().long_match_bias = c.bias;
    decode(c.n, c.distance);
    EXPECT_EQ(state().long_match_bias, c.new_bias) << c.n << " " << c.distance << " " << c.bias;
  }
}

TEST_F(LongMatchDecoderTest, BonusDistanceIsDecidedFromValuesOnEntry) {
  struct Case {
    uint16_t bias, literal_rank_avg, length_avg;
    unsigned n;
    uint16_t bonus_from;
  };
  // A bias above 176 is enough on its own; otherwise the literal average must be at least 0x2A00
  // and the length average below 64. The first two rows use literal average 0 so that the bias
  // alone decides.
  const Case cases[] = {
      {177, 0, 0, 2, 0x7F00},  // lowered to 176 by this match, still far
      {176, 0, 0, 0, 0x2001},  // raised to 177 by this match, still near
      {176, 0x2A00, 63, 2, 0x7F00}, {176, 0x29FF, 63, 2, 0x2001},
      {0, 0x2A00, 64, 2, 0x2001},   {0, 0x3500, 0, 2, 0x7F00},  // the fresh-start literal average
  };
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().long_match_bias = c.bias;
    state().literal_rank_avg = c.literal_rank_avg;
    state().long_length_avg = c.length_avg;
    decode(c.n, 1000);
    EXPECT_EQ(state().length_bonus_distance, c.bonus_from)
        << c.bias << " " << c.literal_rank_avg << " " << c.length_avg;
  }
}

TEST_F(LongMatchDecoderTest, NewBonusDistanceAppliesFromTheNextMatch) {
  // After a fresh start the first long match moves the bonus distance out.
  decode(0, 0x2001);
  EXPECT_EQ(state().last_length, 4);
  EXPECT_EQ(state().length_bonus_distance, 0x7F00);
  // The helper can reuse rank 64 because high part 64 was already first in its weight group, so
  // the first promotion raised its weight without moving it.
  decode(0, 0x2001);
  EXPECT_EQ(state().last_length, 3);
}

TEST_F(LongMatchDecoderTest, WeightPassing255ResetsAndHalvesTheOther) {
  struct Case {
    uint16_t long_match_weight, literal_weight;
    uint16_t new_long_match_weight, new_literal_weight;
  };
  const Case cases[] = {{240, 200, 144, 100}, {239, 200, 255, 200}, {128, 128, 144, 128}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().long_match_weight = c.long_match_weight;
    state().literal_weight = c.literal_weight;
    // A long match ends any run of literals, whether or not the weight overflows.
    state().literal_run_count = 12;
    decode(0, 1000);
    EXPECT_EQ(state().long_match_weight, c.new_long_match_weight);
    EXPECT_EQ(state().literal_weight, c.new_literal_weight);
    EXPECT_EQ(state().literal_run_count, 0);
  }
}

TEST_F(LongMatchDecoderTest, CopiesTheMatch) {
  preload_window("abcdefghijklmnopqrstuvwxyz");
  // The copy is longer than its distance, so it reads bytes it has just written and repeats xyz
  // over 11 bytes, ending at position 37.
  decode(0, 3);  // length 3 + 8
  EXPECT_EQ(window_text(26), "xyzxyzxyzxy");
  decode(0, 0);  // in place: the zeros of a fresh window
  EXPECT_EQ(window_text(37), std::string(11, '\0'));
}

}  // namespace
}  // namespace dezek::test
