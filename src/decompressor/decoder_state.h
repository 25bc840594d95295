// The adaptive state of the unpack-15 decoder and the weighted rank lists.
//
// Everything that adapts while a file is decoded lives in DecoderState, so
// that a solid archive can carry it from one file to the next and so that
// the encoder (src/packer) can keep an exact model of it by running the very
// same update functions.
#pragma once

#include <cstdint>

namespace dezek {

// A weighted rank list is 256 16-bit entries indexed by rank: the value in
// the high byte, the weight (recent use) in the low byte, kept in order of
// non-increasing weight.  Its places array, indexed by weight, names the
// first rank holding that weight, so a promotion is one swap.
constexpr unsigned LITERAL_WEIGHT_CEILING = 161;
constexpr unsigned DISTANCE_WEIGHT_CEILING = 255;
constexpr unsigned FLAG_WEIGHT_CEILING = 255;

constexpr uint16_t LENGTH_BONUS_NEAR = 0x2001;
constexpr uint16_t LENGTH_BONUS_FAR = 0x7F00;

struct DecoderState {
  uint16_t literal_ranks[256];
  uint8_t literal_places[256];
  uint8_t short_distance_list[256];
  uint16_t distance_ranks[256];
  uint8_t distance_places[256];
  uint16_t flag_ranks[256];
  uint8_t flag_places[256];
  uint16_t literal_rank_avg;
  uint16_t distance_rank_avg;
  uint16_t short_length_avg;
  uint16_t long_length_avg;
  uint16_t long_match_bias;
  uint8_t literal_run_count;
  uint8_t literal_mode;
  uint16_t literal_weight;
  uint16_t long_match_weight;
  uint16_t length_bonus_distance;
  uint8_t short_table_select;
  uint16_t flushed_pos;
  uint16_t last_distance;
  uint16_t last_length;
  uint16_t old_distances[4];
  uint16_t old_distance_next;
  // Not adaptive, but carried the same way: how much of the window, from
  // its start, may hold bytes other than 0.  A fresh start clears only
  // that much, so a tree of small files does not clear 64 KiB for each.
  uint32_t window_used;
};

// Resets every weight by blocks of 32 ranks (7 for ranks 0-31 down to 0 for
// ranks 224-255) and rebuilds the places array; values stay where they are.
void rank_renormalise(uint16_t* list, uint8_t* places);

// Returns the value at `rank` and moves that entry to the end of the next
// weight's block, renormalising first when its weight is at the ceiling.
// Inline: the decoders promote once per literal, distance and flag byte.
inline uint8_t rank_promote(uint16_t* list, uint8_t* places, unsigned rank, unsigned ceiling) {
  for (;;) {
    const uint16_t entry = list[rank];
    const unsigned weight = entry & 0xFF;
    const unsigned place = places[weight];
    // The places byte moves on before the ceiling test; a renormalisation
    // rebuilds the whole array anyway, so the order only matters for the
    // wrap of an unused weight.
    places[weight] = static_cast<uint8_t>(place + 1);
    if (weight >= ceiling) {
      rank_renormalise(list, places);
      continue;
    }
    list[rank] = list[place];
    list[place] = static_cast<uint16_t>(entry + 1);
    return static_cast<uint8_t>(entry >> 8);
  }
}

// Fresh-start contents of the three rank lists, their places arrays and the
// short distance list.
void init_rank_lists(DecoderState& state);

// The whole fresh start of the adaptive state (the window is the caller's).
void reset_decoder_state(DecoderState& state);

// Adds a match distance to the ring of the four most recent ones.
inline void push_old_distance(DecoderState& state, uint16_t distance) {
  state.old_distances[state.old_distance_next] = distance;
  state.old_distance_next = static_cast<uint16_t>((state.old_distance_next + 1) & 3);
}

}  // namespace dezek
