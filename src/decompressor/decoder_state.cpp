/*
 * Builds the adaptive state of a fresh start. The reset clears the struct, sets the nonzero
 * scalars, then fills the lists. Renormalising also serves rank_promote at a weight ceiling.
 */
#include "decompressor/decoder_state.h"

#include <cstring>

namespace dezek {

void rank_renormalise(uint16_t* list, uint8_t* places) {
  for (unsigned rank = 0; rank < 256; ++rank) {
    const unsigned weight = 7 - rank / 32;
    list[rank] = static_cast<uint16_t>((list[rank] & 0xFF00) | weight);
  }
  std::memset(places, 0, 256);
  // Weight 7 starts at rank 0, already zeroed; weight 6 gets 32.
  for (unsigned weight = 0; weight <= 6; ++weight) {
    places[weight] = static_cast<uint8_t>(32 * (7 - weight));
  }
}

void init_rank_lists(DecoderState& state) {
  for (unsigned i = 0; i < 256; ++i) {
    state.literal_ranks[i] = static_cast<uint16_t>(i << 8);
    state.distance_ranks[i] = static_cast<uint16_t>(i << 8);
    // Rank 0 holds value 0, rank 1 holds 255, rank 255 holds 1.
    state.flag_ranks[i] = static_cast<uint16_t>(((256 - i) & 0xFF) << 8);
    state.short_distance_list[i] = static_cast<uint8_t>(i);
  }
  std::memset(state.literal_places, 0, sizeof state.literal_places);
  std::memset(state.distance_places, 0, sizeof state.distance_places);
  std::memset(state.flag_places, 0, sizeof state.flag_places);
  // Only distances start with graded weights, 7 down to 0.
  rank_renormalise(state.distance_ranks, state.distance_places);
}

void reset_decoder_state(DecoderState& state) {
  std::memset(&state, 0, sizeof state);
  state.literal_rank_avg = 0x3500;
  state.length_bonus_distance = LENGTH_BONUS_NEAR;
  state.long_match_weight = 128;
  state.literal_weight = 128;
  // Must follow the memset, which would wipe the lists.
  init_rank_lists(state);
}

}  // namespace dezek
