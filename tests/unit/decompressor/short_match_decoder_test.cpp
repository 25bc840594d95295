/*
 * Checks decode_short_match by feeding it bit strings built from named code sets and comparing the
 * bytes written, the bits consumed and the state left behind. The fixture preloads the window with
 * known text, so the expected bytes of a match can be worked out from distance and length alone.
 * Decoder state carries over from one decode to the next within a test, and several tests rely on
 * that: a swap, a repeat count or a toggled set made by one token changes how the next is read.
 * The cases go from list distances through repeats and recent distances to far matches and a zero
 * distance.
 */
#include "decompressor/short_match_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "decompressor/literal_decoder.h"
#include "test_support.h"

namespace dezek::test {
namespace {

class ShortMatchDecoderTest : public DecoderTest {
 protected:
  // The text goes in after the base set-up, and decoding starts right behind it, so distance 1 is
  // 'z' and distance 3 with length 3 gives "xyz".
  void SetUp() override {
    DecoderTest::SetUp();
    preload_window(kText);
  }
  // Decodes one short-match token from `bits`; returns the bytes it wrote.
  std::string decode(const std::string& bits) {
    load_bits(bits);
    // Taken before decoding, because the token itself moves window_pos; the text from here on is
    // exactly what it wrote.
    const uint16_t from = d_.window_pos;
    decode_short_match(d_);
    return window_text(from);
  }
  // The `length` bytes `distance` back from window_pos, copied byte by byte.
  std::string match(unsigned distance, unsigned length) const {
    std::string text = window_text(0);
    const std::size_t start = text.size();
    // Each byte is appended before the next is read, so a match longer than its distance repeats
    // its own output: distance 1 and length 10 give ten times 'z'. The distance must lie between 1
    // and the current text length.
    for (unsigned i = 0; i < length; ++i) text += text[text.size() - distance];
    return text.substr(start);
  }
  // Decodes `bits` and checks that the token copied `length` bytes from
  // `distance` back (worked out before decoding).
  ::testing::AssertionResult copies(const std::string& bits, unsigned distance, unsigned length) {
    const std::string expected = match(distance, length);
    const std::string wrote = decode(bits);
    if (wrote == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wrote \"" << wrote << "\", expected \"" << expected << "\"";
  }
  // No character occurs twice, so a copy from a wrong distance shows up as wrong bytes.
  static constexpr const char* kText = "0123456789abcdefghijklmnopqrstuvwxyz";
};

TEST_F(ShortMatchDecoderTest, SmallDistanceMatchUsesTheDistanceList) {
  state().literal_run_count = 9;
  // Code 1 (length 3), list position 2 (distance 3).
  EXPECT_EQ(decode(code_string(S0, 1) + code_string(H4, 2)), "xyz");
  EXPECT_EQ(bits_consumed(), 3u + 6u);
  // Position 2 held value 2, which means distance 3, since the list stores distances less one.
  // Using it swaps it with position 1.
  EXPECT_EQ(state().short_distance_list[1], 2);  // moved one place forward
  EXPECT_EQ(state().short_distance_list[2], 1);
  EXPECT_EQ(state().short_length_avg, 1);
  EXPECT_EQ(state().last_distance, 3);
  EXPECT_EQ(state().last_length, 3);
  EXPECT_EQ(state().old_distances[0], 3);
  EXPECT_EQ(state().old_distance_next, 1);
  EXPECT_EQ(state().literal_run_count, 0);

  // The same position now names the distance that was swapped into it.
  EXPECT_TRUE(copies(code_string(S0, 0) + code_string(H4, 2), 2, 2));
  EXPECT_EQ(state().last_distance, 2);
}

TEST_F(ShortMatchDecoderTest, ListPositionZeroStaysPut) {
  EXPECT_TRUE(copies(code_string(S0, 8) + code_string(H4, 0), 1, 10));
  // Position 0 has no place ahead of it to swap with, so the whole list must still be in its
  // initial order.
  for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(state().short_distance_list[i], i);
  const unsigned sum = 0 + 8;
  EXPECT_EQ(state().short_length_avg, sum - sum / 16);

  // Position 1 swaps with position 0.
  EXPECT_TRUE(copies(code_string(S0, 0) + code_string(H4, 1), 2, 2));
  EXPECT_EQ(state().short_distance_list[0], 1);
  EXPECT_EQ(state().short_distance_list[1], 0);
}

TEST_F(ShortMatchDecoderTest, LengthSetFollowsSelectAndAverage) {
  struct Case {
    uint8_t select;
    uint16_t avg;
    CodeSet set;
  };
  // The average switches sets between 36 and 37; select chooses the pair, S0 and S1 or S2 and S3.
  const Case cases[] = {{0, 0, S0},  {0, 36, S0}, {0, 37, S1}, {0, 0xFFFF, S1},
                        {1, 36, S2}, {1, 37, S3}, {1, 0, S2}};
  for (const Case& c : cases) {
    // Without the reset, the swap made by the previous case would leave another distance at
    // position 4.
    reset_decoder_state(state());
    state().short_table_select = c.select;
    state().short_length_avg = c.avg;
    // Code 3 (length 5) at list position 4 (distance 5).
    const std::string code = code_string(c.set, 3);
    EXPECT_TRUE(copies(code + code_string(H4, 4), 5, 5)) << "select " << int{c.select} << " avg " << c.avg;
    EXPECT_EQ(bits_consumed(), code.size() + 6) << "select " << int{c.select} << " avg " << c.avg;
  }
}

TEST_F(ShortMatchDecoderTest, LengthAverageDecaysBySixteenths) {
  state().short_length_avg = 36;
  decode(code_string(S0, 8) + code_string(H4, 0));
  EXPECT_EQ(state().short_length_avg, 42);  // 44 - 44/16
  // An average above 36 makes the decoder read the next length code from S1, hence the other set
  // below.
  state().short_length_avg = 0xFFFE;
  decode(code_string(S1, 8) + code_string(H4, 0));
  EXPECT_EQ(state().short_length_avg, 6);  // (0xFFFE + 8) mod 65536 = 6
}

TEST_F(ShortMatchDecoderTest, RepeatCodesThenRepeatBits) {
  // Gives the repeats something to repeat; position 6 still holds its initial value 6, so the
  // distance is 7.
  decode(code_string(S0, 2) + code_string(H4, 6));  // length 4, distance 7
  EXPECT_TRUE(copies(code_string(S0, 9), 7, 4));
  EXPECT_EQ(d_.short_repeat_state, 1u);
  EXPECT_TRUE(copies(code_string(S0, 9), 7, 4));
  EXPECT_EQ(d_.short_repeat_state, 2u);

  // From now on a 1 bit repeats without a length code.
  EXPECT_TRUE(copies("1", 7, 4));
  EXPECT_EQ(bits_consumed(), 1u);
  EXPECT_EQ(d_.short_repeat_state, 2u);
  EXPECT_EQ(state().old_distance_next, 1);  // repeats leave the history alone

  // A 0 bit goes on with a length code; code 9 there counts from 0 again.
  EXPECT_TRUE(copies("0" + code_string(S0, 9), 7, 4));
  EXPECT_EQ(d_.short_repeat_state, 1u);
  // One flag bit and the four bits of code 9 in S0.
  EXPECT_EQ(bits_consumed(), 5u);
}

TEST_F(ShortMatchDecoderTest, RepeatStateSurvivesLiteralsAndResetsOnOtherCodes) {
  decode(code_string(S0, 9));
  load_bits(code_string(H3, 0));
  decode_literal(d_);
  decode(code_string(S0, 9));
  EXPECT_EQ(d_.short_repeat_state, 2u);
  // The literal in between left the count alone, so it has reached 2 and the token must open with
  // a flag bit; 0 leads on to an ordinary length code, which clears the count.
  decode("0" + code_string(S0, 0) + code_string(H4, 0));
  EXPECT_EQ(d_.short_repeat_state, 0u);
}

TEST_F(ShortMatchDecoderTest, RepeatBeforeAnyMatchWritesNothing) {
  const int64_t before = d_.dest_remaining;
  // The last length is still 0, so each repeat copies no bytes and takes nothing off
  // dest_remaining. The third token is just the flag bit, as two repeat codes came before it.
  EXPECT_EQ(decode(code_string(S0, 9)), "");
  EXPECT_EQ(decode(code_string(S0, 9)), "");
  EXPECT_EQ(decode("1"), "");
  EXPECT_EQ(d_.dest_remaining, before);
}

TEST_F(ShortMatchDecoderTest, RecentDistanceCodesPickFromTheRing) {
  struct Case {
    unsigned code;
    uint16_t distance;
  };
  // Slot 0 was filled last, then 3, 2, 1 going back.
  const Case cases[] = {{10, 20}, {11, 23}, {12, 22}, {13, 21}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().old_distances[0] = 20;
    state().old_distances[1] = 21;
    state().old_distances[2] = 22;
    state().old_distances[3] = 23;
    state().old_distance_next = 1;
    // Starts at a nonzero count so that the check for 0 below proves the token cleared it.
    d_.short_repeat_state = 1;
    EXPECT_TRUE(copies(code_string(S0, c.code) + code_string(H0, 5), c.distance, 7)) << c.code;
    EXPECT_EQ(d_.short_repeat_state, 0u);
    // The distance goes into the next slot, overwriting the oldest entry. Length is the H0 symbol
    // plus 2, here 5 + 2 = 7, and the average stays as it was.
    EXPECT_EQ(state().old_distances[1], c.distance);  // added again, even though present
    EXPECT_EQ(state().old_distance_next, 2);
    EXPECT_EQ(state().last_distance, c.distance);
    EXPECT_EQ(state().last_length, 7);
    EXPECT_EQ(state().short_length_avg, 0);
  }
}

TEST_F(ShortMatchDecoderTest, RecentDistanceLengthBonuses) {
  struct Case {
    uint16_t distance, bonus_from;
    unsigned length;  // for H0 symbol 2
  };
  // Symbol 2 gives a base length of 4. A distance above 256 adds one, and a distance above
  // length_bonus_distance adds another; both limits are exclusive, so 0x2001 against 0x2001 gives
  // 5 and 0x2002 gives 6.
  const Case cases[] = {{0, 0x2001, 4},      {256, 0x2001, 4},    {257, 0x2001, 5},    {0x2001, 0x2001, 5},
                        {0x2002, 0x2001, 6}, {0x7F00, 0x7F00, 5}, {0x7F01, 0x7F00, 6}, {0xFFFF, 0x2001, 6}};
  for (const Case& c : cases) {
    reset_decoder_state(state());
    state().length_bonus_distance = c.bonus_from;
    state().old_distances[0] = c.distance;
    state().old_distance_next = 1;
    const int64_t before = d_.dest_remaining;
    decode(code_string(S0, 10) + code_string(H0, 2));
    EXPECT_EQ(state().last_length, c.length) << c.distance;
    EXPECT_EQ(d_.dest_remaining, before - c.length) << c.distance;
  }
}

TEST_F(ShortMatchDecoderTest, Code10WithSymbol255TogglesTheSets) {
  state().old_distances[0] = 5;
  state().old_distance_next = 1;
  state().last_distance = 9;
  state().last_length = 4;
  const int64_t before = d_.dest_remaining;
  EXPECT_EQ(decode(code_string(S0, 10) + code_string(H0, 255)), "");
  EXPECT_EQ(state().short_table_select, 1);
  EXPECT_EQ(state().old_distance_next, 1);
  EXPECT_EQ(state().last_distance, 9);
  EXPECT_EQ(state().last_length, 4);
  EXPECT_EQ(d_.dest_remaining, before);
  // The toggle already applies to this token, so its code comes from S2; the second toggle brings
  // back S0.
  EXPECT_EQ(decode(code_string(S2, 10) + code_string(H0, 255)), "");
  EXPECT_EQ(state().short_table_select, 0);

  // Codes 11 to 13 with symbol 255 are plain matches of 257 and bonuses.
  state().old_distances[3] = 300;
  decode(code_string(S0, 11) + code_string(H0, 255));
  EXPECT_EQ(state().last_length, 258);
  EXPECT_EQ(state().short_table_select, 0);
}

TEST_F(ShortMatchDecoderTest, FarMatchStaysOutOfTheRing) {
  state().short_table_select = 1;
  d_.short_repeat_state = 1;
  // Three bytes before the window end, so both the source and the destination wrap. Distance 65535
  // back is the same as one byte ahead modulo 65536: the copy reads B, C, D, E, F and writes them
  // from 65533 on, ending at position 2.
  d_.window_pos = 65533;
  const char tail[] = "ABC";
  std::memcpy(area_.window + 65533, tail, 3);
  std::memcpy(area_.window, "DEF", 3);
  // Code 14, H1 symbol 0 (length 5), distance 32768 + 32767 = 65535.
  EXPECT_EQ(decode(code_string(S2, 14) + code_string(H1, 0) + std::string(15, '1')), "BCDEF");
  EXPECT_EQ(bits_consumed(), 4 + code_string(H1, 0).size() + 15);
  EXPECT_EQ(d_.window_pos, 2);
  // Positions 0 and 1 received E and F; position 2 was only read and keeps its F.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area_.window), 3), "EFF");
  EXPECT_EQ(state().last_distance, 65535);
  EXPECT_EQ(state().last_length, 5);
  EXPECT_EQ(state().old_distance_next, 0);
  EXPECT_EQ(state().old_distances[0], 0);
  EXPECT_EQ(d_.short_repeat_state, 0u);
}

TEST_F(ShortMatchDecoderTest, FarMatchDistanceAndLengthRange) {
  state().short_table_select = 1;
  state().short_length_avg = 40;  // S3 has code 14 too
  BitWriter bits;
  bits.put_code(S3, 14);
  bits.put_code(H1, 255);
  // Fifteen zero bits give the smallest far distance, 32768 + 0, while H1 symbol 255 gives the
  // length 255 + 5 = 260.
  bits.put_value(0, 15);
  load_bytes(bits.bytes());
  decode_short_match(d_);
  EXPECT_EQ(state().last_distance, 32768);
  EXPECT_EQ(state().last_length, 260);
  EXPECT_EQ(bits_consumed(), bits.bit_count());
}

TEST_F(ShortMatchDecoderTest, RingDistanceZeroAfterAFreshStartCopiesInPlace) {
  area_.window[d_.window_pos] = 'Q';
  // A fresh ring holds only zeros, so the source is the write position itself and both bytes stay
  // as they are: the Q and the zero after it. The expected string is built in two parts because a
  // plain literal would end at the zero byte.
  EXPECT_EQ(decode(code_string(S0, 12) + code_string(H0, 0)), std::string("Q") + '\0');
  EXPECT_EQ(state().last_length, 2);
}

}  // namespace
}  // namespace dezek::test
