/*
 * Checks the decoding of one literal token, both in the ordinary form and in literal mode, where
 * symbol 0 is an escape. The average of past ranks picks one of the sets H2 to H6, the code read
 * gives a rank, and the rank list gives the byte, which is written to the window and promoted. The
 * same step updates the average, the token weights and the run count that can switch literal mode
 * on. Most tests set one of these state fields, decode a single token and compare the window, the
 * bits used and the new state.
 */
#include "decompressor/literal_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace dezek::test {
namespace {

class LiteralDecoderTest : public DecoderTest {
 protected:
  // Decodes one literal token from `bits`; returns the bytes it wrote.
  std::string decode(const std::string& bits) {
    load_bits(bits);
    // Resetting the state record does not move d_.window_pos, so in the loops each literal lands
    // behind the previous one. The start is noted here to return just the new bytes.
    const uint16_t from = d_.window_pos;
    decode_literal(d_);
    return window_text(from);
  }
};

TEST_F(LiteralDecoderTest, FirstLiteralOfAFreshStart) {
  const int64_t before = d_.dest_remaining;
  EXPECT_EQ(decode(code_string(H3, 0)), std::string(1, '\0'));  // the average starts in H3's range
  EXPECT_EQ(bits_consumed(), 5u);
  // Rank 0 adds nothing and the average loses a 256th of itself: 0x3500 - 0x35 = 0x34CB. The
  // weight below grows by 16, from 128 to 144.
  EXPECT_EQ(state().literal_rank_avg, 0x34CB);
  EXPECT_EQ(state().literal_weight, 144);
  EXPECT_EQ(state().long_match_weight, 128);
  EXPECT_EQ(state().literal_run_count, 1);
  EXPECT_EQ(state().literal_ranks[0], 0x0001);
  EXPECT_EQ(d_.dest_remaining, before - 1);
  EXPECT_EQ(d_.window_pos, 1);
}

TEST_F(LiteralDecoderTest, RankPicksTheByteAndPromotesIt) {
  // These four ranks keep the average below 0x3600, so H3 stays the right set for the whole
  // sequence.
  EXPECT_EQ(decode(code_string(H3, 'A')), "A");
  EXPECT_EQ(decode(code_string(H3, 0)), "A");                     // 'A' now leads the list
  EXPECT_EQ(decode(code_string(H3, 'A')), std::string(1, '\0'));  // byte 0 took 'A's old rank
  EXPECT_EQ(decode(code_string(H3, 1)), std::string(1, '\0'));    // and was promoted behind 'A'
}

TEST_F(LiteralDecoderTest, AverageChoosesTheCodeSet) {
  struct Case {
    uint16_t avg;
    CodeSet set;
  };
  const Case cases[] = {{0x0000, H2}, {0x0DFF, H2}, {0x0E00, H3}, {0x35FF, H3}, {0x3600, H4},
                        {0x5DFF, H4}, {0x5E00, H5}, {0x75FF, H5}, {0x7600, H6}, {0xFFFF, H6}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().literal_rank_avg = c.avg;
    const std::string code = code_string(c.set, 5);
    // The byte has to be checked as well as the bit count, since rank 5 takes 6 bits in both H3
    // and H4 (001001 and 000111).
    EXPECT_EQ(decode(code + "1010101010101010"), "\x05") << std::hex << c.avg;
    EXPECT_EQ(bits_consumed(), code.size()) << std::hex << c.avg;
    // The sum is cut to 16 bits before the decay. For 0x0DFF it is 0x0E04, less 0x0E, which gives
    // 0x0DF6.
    const unsigned sum = (c.avg + 5u) & 0xFFFF;
    EXPECT_EQ(state().literal_rank_avg, sum - sum / 256) << std::hex << c.avg;
  }
}

TEST_F(LiteralDecoderTest, AverageWrapsAt16Bits) {
  state().literal_rank_avg = 0xFFFF;
  decode(code_string(H6, 5));
  EXPECT_EQ(state().literal_rank_avg, 4);  // (0xFFFF + 5) mod 65536 = 4
}

TEST_F(LiteralDecoderTest, WeightPassing255ResetsAndHalvesTheOther) {
  struct Case {
    uint16_t literal_weight, long_match_weight;
    uint16_t new_literal_weight, new_long_match_weight;
  };
  // 240 + 16 reaches 256, so the weight becomes 144 and the other is halved; 239 + 16 = 255 still
  // fits. Halving rounds down, 33 to 16.
  const Case cases[] = {{240, 200, 144, 100}, {239, 200, 255, 200}, {255, 33, 144, 16}};
  for (const Case& c : cases) {
    // The state is not reset between cases. Three literals of rank 0 leave the average in H3's
    // range and the run count far below 16, so nothing carried over affects the weights.
    state().literal_weight = c.literal_weight;
    state().long_match_weight = c.long_match_weight;
    decode(code_string(H3, 0));
    EXPECT_EQ(state().literal_weight, c.new_literal_weight) << c.literal_weight;
    EXPECT_EQ(state().long_match_weight, c.new_long_match_weight) << c.literal_weight;
  }
}

TEST_F(LiteralDecoderTest, LiteralModeStartsAfterSixteenWhereAFlagByteEnds) {
  struct Case {
    uint8_t run_count;
    int flag_bits_left;
    uint8_t literal_mode, new_run_count;
  };
  // The count is tested before it is raised, so 15 does not switch the mode even though it becomes
  // 16. From 255 it wraps to 0: the mode still starts if no flag bit is left, otherwise the run
  // has to build up again.
  const Case cases[] = {{15, 0, 0, 16}, {16, 0, 1, 17}, {16, 1, 0, 17},
                        {40, 3, 0, 41}, {255, 0, 1, 0}, {255, 2, 0, 0}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().literal_run_count = c.run_count;
    d_.flag_bits_left = c.flag_bits_left;
    EXPECT_EQ(decode(code_string(H3, 7)), "\x07");  // still an ordinary literal
    EXPECT_EQ(state().literal_mode, c.literal_mode) << int{c.run_count} << "/" << c.flag_bits_left;
    EXPECT_EQ(state().literal_run_count, c.new_run_count) << int{c.run_count} << "/" << c.flag_bits_left;
  }
}

TEST_F(LiteralDecoderTest, SymbolsShiftByOneInLiteralModeOnly) {
  struct Case {
    uint8_t literal_mode;
    std::string bits;
    std::string byte;
    std::size_t consumed;
  };
  // In literal mode the rank is the symbol less one, which makes room for the escape at symbol 0
  // and gives rank 255 to symbol 256. Symbol 100 thus yields rank 99, byte 0x63.
  const std::string ones = "111111111111";  // H3 symbol 256; the table byte is 0
  const Case cases[] = {
      {1, ones, "\xFF", 12},                                                     // symbol 256: rank 255
      {1, code_string(H3, 1), std::string(1, '\0'), code_string(H3, 1).size()},  // rank 0
      {1, code_string(H3, 100), "\x63", code_string(H3, 100).size()},
      {0, ones, std::string(1, '\0'), 5},  // table byte 0 is rank 0, with symbol 0's length
      {0, code_string(H3, 1), "\x01", code_string(H3, 1).size()},
  };
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().literal_mode = c.literal_mode;
    // A count of 5 is too low to start literal mode, so the mode must come out as it went in.
    state().literal_run_count = 5;
    EXPECT_EQ(decode(c.bits + "0000"), c.byte) << c.bits << " mode " << int{c.literal_mode};
    EXPECT_EQ(bits_consumed(), c.consumed) << c.bits;
    EXPECT_EQ(state().literal_mode, c.literal_mode);
    EXPECT_EQ(state().literal_run_count, c.literal_mode != 0 ? 5 : 6);  // literal mode does not count
  }
}

TEST_F(LiteralDecoderTest, EscapeWithOneBitEndsLiteralModeAndWritesNothing) {
  state().literal_mode = 1;
  state().literal_run_count = 30;
  const int64_t before = d_.dest_remaining;
  EXPECT_EQ(decode(code_string(H3, 0) + "1"), "");
  EXPECT_EQ(bits_consumed(), 6u);
  EXPECT_EQ(state().literal_mode, 0);
  // With the count back at 0, sixteen ordinary literals have to pass before a later one can start
  // literal mode again.
  EXPECT_EQ(state().literal_run_count, 0);
  EXPECT_EQ(state().literal_rank_avg, 0x3500);
  EXPECT_EQ(state().literal_weight, 128);
  EXPECT_EQ(d_.dest_remaining, before);
}

// Symbol 0's code begins with four 0 bits in every literal set, and only
// four in H2, so the bit after it can make the peeked value 0x0800.
TEST_F(LiteralDecoderTest, EscapeIsRecognisedInEveryLiteralSet) {
  struct Case {
    uint16_t avg;
    CodeSet set;
  };
  const Case cases[] = {{0x0000, H2}, {0x0E00, H3}, {0x3600, H4}, {0x5E00, H5}, {0x7600, H6}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().literal_rank_avg = c.avg;
    state().literal_mode = 1;
    // Symbol 256 shares table byte 0 with the escape, so the peeked bits must tell them apart. In
    // H2 the four zeros followed by ones peek as 0x0FFF, and the first of those ones is the bit
    // that ends literal mode.
    EXPECT_EQ(decode(code_string(c.set, 0) + "1111111111111111"), "") << c.set;
    EXPECT_EQ(bits_consumed(), code_string(c.set, 0).size() + 1) << c.set;
    EXPECT_EQ(state().literal_mode, 0) << c.set;
  }
}

TEST_F(LiteralDecoderTest, EscapeMatchCopiesAndTouchesNothingElse) {
  struct Case {
    const char* length_bit;
    unsigned high, low;
    unsigned length, distance;
  };
  // The length is 3 plus the length bit and the distance is high * 32 + low, so 1 and 2 give 34.
  const Case cases[] = {{"0", 0, 3, 3, 3}, {"1", 0, 3, 4, 3}, {"1", 1, 2, 4, 34}, {"0", 0, 1, 3, 1}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    // The preceding case moved the position; going back to 0 lets window_text(0) be compared with
    // the whole expected text.
    d_.window_pos = 0;
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";
    preload_window(text);
    state().literal_mode = 1;
    state().literal_run_count = 30;
    // These values differ from what the copy uses, so a match that wrongly recorded its own
    // distance or length would show.
    state().last_distance = 77;
    state().last_length = 5;
    BitWriter bits;
    bits.put_code(H3, 0);
    bits.put("0");  // a match, not the end of literal mode
    bits.put(c.length_bit);
    bits.put_code(H4, c.high);
    bits.put_value(c.low, 5);
    load_bytes(bits.bytes());
    const int64_t before = d_.dest_remaining;
    decode_literal(d_);

    std::string expected = text;
    // Appending one byte at a time lets the source run into bytes just added, as it must when the
    // distance is shorter than the length: distance 1 repeats the final H three times.
    for (unsigned i = 0; i < c.length; ++i) expected += expected[expected.size() - c.distance];
    EXPECT_EQ(window_text(0), expected) << "distance " << c.distance;
    EXPECT_EQ(bits_consumed(), bits.bit_count());
    EXPECT_EQ(d_.dest_remaining, before - c.length);
    EXPECT_EQ(state().literal_mode, 1);
    EXPECT_EQ(state().literal_run_count, 30);
    EXPECT_EQ(state().literal_rank_avg, 0x3500);
    EXPECT_EQ(state().literal_weight, 128);
    EXPECT_EQ(state().last_distance, 77);
    EXPECT_EQ(state().last_length, 5);
    EXPECT_EQ(state().old_distance_next, 0);
  }
}

TEST_F(LiteralDecoderTest, EscapeMatchAtDistanceZeroRepeatsTheWindowContents) {
  preload_window("abc");
  state().literal_mode = 1;
  // At distance 0 each byte is copied onto itself, so the zeros ahead of the position stay. The
  // preloaded letters would show up if the copy reached back.
  EXPECT_EQ(decode(code_string(H3, 0) + "00" + code_string(H4, 0) + "00000"), std::string(3, '\0'));
}

TEST_F(LiteralDecoderTest, LiteralWeightCeilingIs161) {
  // A weight of 161 triggers renormalisation before the promotion, which resets ranks 0 to 31 to
  // weight 7. A weight of 160 may still grow to 161 without it.
  state().literal_ranks[0] = 0x4100 | 161;
  EXPECT_EQ(decode(code_string(H3, 0)), "A");
  EXPECT_EQ(state().literal_ranks[0], 0x4100 | 8);  // renormalised to 7, then promoted
  EXPECT_EQ(state().literal_ranks[1] & 0xFF, 7);

  reset_decoder_state(state());
  state().literal_ranks[0] = 0x4100 | 160;
  EXPECT_EQ(decode(code_string(H3, 0)), "A");
  EXPECT_EQ(state().literal_ranks[0], 0x4100 | 161);
}

}  // namespace
}  // namespace dezek::test
