/*
 * Checks the state a fresh start produces and the ranking lists that adapt while decoding. A list
 * entry packs a value and a weight, and entries are kept in order of falling weight; a second
 * array, places, holds for each weight the rank where the next promoted entry goes. rank_promote
 * changes both together and calls for renormalisation when a weight reaches its ceiling, so the
 * tests check list and places side by side. The last test covers the small ring of earlier
 * distances.
 */
#include "decompressor/decoder_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dezek {
namespace {

// The value is the high byte and the weight the low byte, so adding 1 to an entry raises its
// weight without touching the value, as long as the weight is below 255.
unsigned value_of(uint16_t entry) { return entry >> 8; }
unsigned weight_of(uint16_t entry) { return entry & 0xFF; }

class DecoderStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&state_, 0xCD, sizeof state_);  // a fresh start must set every field
    reset_decoder_state(state_);
  }
  DecoderState state_;
};

TEST_F(DecoderStateTest, FreshStartScalars) {
  EXPECT_EQ(state_.literal_rank_avg, 0x3500);
  EXPECT_EQ(state_.length_bonus_distance, 0x2001);
  EXPECT_EQ(state_.literal_weight, 128);
  EXPECT_EQ(state_.long_match_weight, 128);
  EXPECT_EQ(state_.distance_rank_avg, 0);
  EXPECT_EQ(state_.short_length_avg, 0);
  EXPECT_EQ(state_.long_length_avg, 0);
  EXPECT_EQ(state_.long_match_bias, 0);
  EXPECT_EQ(state_.literal_run_count, 0);
  EXPECT_EQ(state_.literal_mode, 0);
  EXPECT_EQ(state_.short_table_select, 0);
  EXPECT_EQ(state_.flushed_pos, 0);
  EXPECT_EQ(state_.last_distance, 0);
  EXPECT_EQ(state_.last_length, 0);
  EXPECT_EQ(state_.old_distance_next, 0);
  for (const uint16_t d : state_.old_distances) EXPECT_EQ(d, 0);
}

TEST_F(DecoderStateTest, FreshStartRankLists) {
  for (unsigned r = 0; r < 256; ++r) {
    EXPECT_EQ(state_.literal_ranks[r], r << 8) << r;
    EXPECT_EQ(value_of(state_.distance_ranks[r]), r);
    // The distance list starts out graded, in eight blocks of 32 ranks with weights 7 down to 0,
    // while the literal and flag lists start with weight 0 throughout.
    EXPECT_EQ(weight_of(state_.distance_ranks[r]), 7 - r / 32) << r;
    EXPECT_EQ(state_.short_distance_list[r], r);
    EXPECT_EQ(state_.literal_places[r], 0);
    EXPECT_EQ(state_.flag_places[r], 0);
    // Gives the first rank of each weight block: weight 6 starts at rank 32 and weight 0 at rank
    // 224. Weight 7 starts at rank 0, so its place is 0, just like those of the weights not in
    // use.
    EXPECT_EQ(state_.distance_places[r], r <= 6 ? 32 * (7 - r) : 0) << r;
    EXPECT_EQ(weight_of(state_.flag_ranks[r]), 0);
  }
  // Flag values count down modulo 256 from rank 0, which gives 0x00, 0xFF, 0xFE and so on to 0x01.
  EXPECT_EQ(value_of(state_.flag_ranks[0]), 0x00);
  EXPECT_EQ(value_of(state_.flag_ranks[1]), 0xFF);
  EXPECT_EQ(value_of(state_.flag_ranks[2]), 0xFE);
  EXPECT_EQ(value_of(state_.flag_ranks[255]), 0x01);
}

TEST_F(DecoderStateTest, PromotionMovesToTheEndOfTheNextWeightBlock) {
  uint16_t* list = state_.literal_ranks;
  uint8_t* places = state_.literal_places;
  // The call returns the value found at the given rank. That entry trades places with the one at
  // rank places[0], here 0, and arrives there one heavier, after which places[0] moves on to 1.
  EXPECT_EQ(rank_promote(list, places, 9, LITERAL_WEIGHT_CEILING), 9);
  EXPECT_EQ(list[0], (9 << 8) | 1);
  EXPECT_EQ(list[9], 0 << 8);

  // The next weight-0 entry lands behind it.
  EXPECT_EQ(rank_promote(list, places, 5, LITERAL_WEIGHT_CEILING), 5);
  EXPECT_EQ(list[1], (5 << 8) | 1);
  EXPECT_EQ(list[5], 1 << 8);
  EXPECT_EQ(places[0], 2);

  // The first entry of its weight stays in place, one heavier.
  EXPECT_EQ(rank_promote(list, places, 0, LITERAL_WEIGHT_CEILING), 9);
  EXPECT_EQ(list[0], (9 << 8) | 2);
  EXPECT_EQ(list[1], (5 << 8) | 1);
  EXPECT_EQ(places[1], 1);

  // Promoting rank 1 (weight 1, now first of its weight) keeps the order.
  EXPECT_EQ(rank_promote(list, places, 1, LITERAL_WEIGHT_CEILING), 5);
  EXPECT_EQ(list[0], (9 << 8) | 2);
  EXPECT_EQ(list[1], (5 << 8) | 2);
}

TEST_F(DecoderStateTest, DistancePromotionSwapsWithTheFirstOfItsWeight) {
  // Rank 5 is in the block of weight 7, which starts at rank 0, so values 5 and 0 change places
  // and only the promoted one goes up to weight 8.
  EXPECT_EQ(rank_promote(state_.distance_ranks, state_.distance_places, 5, DISTANCE_WEIGHT_CEILING), 5);
  EXPECT_EQ(state_.distance_ranks[0], (5 << 8) | 8);
  EXPECT_EQ(state_.distance_ranks[5], (0 << 8) | 7);
  EXPECT_EQ(state_.distance_places[7], 1);
}

TEST_F(DecoderStateTest, WeightCeilingRenormalisesTheWholeListFirst) {
  struct Case {
    unsigned ceiling;
    unsigned weight;
    bool renormalises;
  };
  // Each ceiling is tried with the last weight that may still grow and the first that may not. At
  // 255 one more would carry out of the weight byte into the value, so the flag list has to
  // renormalise there at the latest.
  const Case cases[] = {{LITERAL_WEIGHT_CEILING, 160, false},
                        {LITERAL_WEIGHT_CEILING, 161, true},
                        {FLAG_WEIGHT_CEILING, 161, false},
                        {FLAG_WEIGHT_CEILING, 254, false},
                        {FLAG_WEIGHT_CEILING, 255, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ceiling " << c.ceiling << " weight " << c.weight);
    // Rank 0 alone at the top weight, all others at weight 0.
    uint16_t list[256];
    uint8_t places[256] = {};
    for (unsigned r = 0; r < 256; ++r) list[r] = static_cast<uint16_t>(r << 8);
    list[0] = static_cast<uint16_t>((0x41 << 8) | c.weight);
    // One entry lies above the weight-0 block, so that block starts at rank 1. The place for the
    // tested weight stays 0, which is the rank of its only entry.
    places[0] = 1;
    EXPECT_EQ(rank_promote(list, places, 0, c.ceiling), 0x41);
    if (c.renormalises) {
      // Rank 0 got block weight 7, then one more; everything else its block weight.
      EXPECT_EQ(list[0], (0x41 << 8) | 8);
      for (unsigned r = 1; r < 256; ++r) EXPECT_EQ(list[r], (r << 8) | (7 - r / 32)) << r;
      for (unsigned w = 0; w < 7; ++w) EXPECT_EQ(places[w], 32 * (7 - w)) << w;
      EXPECT_EQ(places[7], 1);
      EXPECT_EQ(places[c.weight], 0);  // stale places of high weights are cleared
    } else {
      EXPECT_EQ(list[0], (0x41 << 8) | (c.weight + 1));
      EXPECT_EQ(weight_of(list[1]), 0);
    }
  }
}

TEST_F(DecoderStateTest, RenormalisedEntryIsPromotedFromItsBlockWeight) {
  uint16_t* list = state_.literal_ranks;
  list[40] = static_cast<uint16_t>((0x41 << 8) | LITERAL_WEIGHT_CEILING);
  // Renormalisation comes first and gives rank 40 the weight 7 - 40 / 32 = 6. The promotion then
  // uses the rebuilt places[6], 32, so the entry swaps with rank 32 and not with rank 0.
  EXPECT_EQ(rank_promote(list, state_.literal_places, 40, LITERAL_WEIGHT_CEILING), 0x41);
  // Rank 40 is in the block of weight 6, which starts at rank 32.
  EXPECT_EQ(list[32], (0x41 << 8) | 7);
  EXPECT_EQ(list[40], (32 << 8) | 6);
  EXPECT_EQ(state_.literal_places[6], 33);
  EXPECT_EQ(state_.literal_places[7], 0);
}

TEST_F(DecoderStateTest, PlacesByteWrapsWhenNoEntryOfThatWeightIsLeft) {
  uint16_t list[256];
  uint8_t places[256] = {};
  for (unsigned r = 0; r < 255; ++r) list[r] = static_cast<uint16_t>((r << 8) | 1);
  list[255] = static_cast<uint16_t>(255 << 8);
  // Only rank 255 still has weight 0. Promoting it uses up that block, and the place steps from
  // 255 to 256, which a byte stores as 0.
  places[0] = 255;
  EXPECT_EQ(rank_promote(list, places, 255, LITERAL_WEIGHT_CEILING), 255);
  EXPECT_EQ(list[255], (255 << 8) | 1);
  EXPECT_EQ(places[0], 0);
}

TEST_F(DecoderStateTest, RenormaliseKeepsValuesAndRebuildsPlaces) {
  uint16_t list[256];
  uint8_t places[256];
  std::memset(places, 0x77, sizeof places);
  // The values run opposite to the ranks, so a renormalisation that rewrote values from rank
  // numbers would be noticed. The 0x77 fill above does the same for places: entries from weight 7
  // up must be set to 0, not left alone.
  for (unsigned r = 0; r < 256; ++r) list[r] = static_cast<uint16_t>(((255 - r) << 8) | 200);
  rank_renormalise(list, places);
  for (unsigned r = 0; r < 256; ++r) EXPECT_EQ(list[r], ((255 - r) << 8) | (7 - r / 32)) << r;
  for (unsigned w = 0; w < 256; ++w) EXPECT_EQ(places[w], w <= 6 ? 32 * (7 - w) : 0) << w;
}

TEST_F(DecoderStateTest, HistoryRingWrapsAfterFourDistances) {
  // Four distances fill slots 0 to 3; the fifth, 55, overwrites 11 in slot 0 and leaves slot 1,
  // now the oldest, as the next to be replaced.
  for (const unsigned d : {11u, 22u, 33u, 44u, 55u}) push_old_distance(state_, static_cast<uint16_t>(d));
  EXPECT_EQ(state_.old_distances[0], 55);
  EXPECT_EQ(state_.old_distances[1], 22);
  EXPECT_EQ(state_.old_distances[3], 44);
  EXPECT_EQ(state_.old_distance_next, 1);
}

}  // namespace
}  // namespace dezek
