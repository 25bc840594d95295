// Long match decoding: a length symbol from U8, H0 or H1 (picked by
// long_length_avg), a distance whose high part is coded by its rank in
// distance_ranks (H2, H3 or H4, picked by distance_rank_avg) and whose low
// 7 bits are plain.  long_match_bias rises with each shortest-length match
// (symbol 0) below length_bonus_distance and falls with most other lengths;
// while it is high, or while literals are poorly predicted and lengths short,
// the bonus distance (from which matches are one byte longer than coded)
// moves out from 0x2001 to 0x7F00 for the matches that follow.
#pragma once

#include "decompressor/bit_input.h"
#include "decompressor/decoder.h"
#include "decompressor/short_match_decoder.h"
#include "decompressor/window_output.h"

namespace dezek {

inline CodeSet long_length_code_set(uint16_t long_length_avg) {
  if (long_length_avg >= 122) return H1;
  if (long_length_avg >= 64) return H0;
  return U8;
}

// The set for distance ranks.
inline CodeSet distance_code_set(uint16_t distance_rank_avg) {
  if (distance_rank_avg >= 0x2900) return H4;
  if (distance_rank_avg >= 0x0700) return H3;
  return H2;
}

// Bias above which length_bonus_distance moves out to LENGTH_BONUS_FAR.
constexpr uint16_t LONG_MATCH_BIAS_FAR = 176;

[[gnu::always_inline]] inline void decode_long_match(Decoder& d) {
  DecoderState& state = *d.state;
  state.long_match_weight = static_cast<uint16_t>(state.long_match_weight + 16);
  if (state.long_match_weight >= 256) {
    state.long_match_weight = 144;
    state.literal_weight = static_cast<uint16_t>(state.literal_weight / 2);
  }
  state.literal_run_count = 0;

  const uint16_t length_avg = state.long_length_avg;
  const CodeSet length_set = long_length_code_set(length_avg);
  unsigned n;
  if (length_set == U8) {
    // Eight 0 bits never mean U8's symbol 8: they introduce a plain byte.
    const uint16_t peeked = peek_bits(d);
    if (peeked < 0x100) {
      n = peeked;
      skip_bits(d, 16);
    } else {
      n = read_code(d, U8);
    }
  } else {
    n = read_code(d, length_set);
  }
  const unsigned length_sum = (length_avg + n) & 0xFFFF;
  state.long_length_avg = static_cast<uint16_t>(length_sum - length_sum / 32);

  const uint16_t rank_avg = state.distance_rank_avg;
  const unsigned rank = read_code(d, distance_code_set(rank_avg));
  const unsigned rank_sum = (rank_avg + rank) & 0xFFFF;
  state.distance_rank_avg = static_cast<uint16_t>(rank_sum - rank_sum / 256);
  const unsigned high =
      rank_promote(state.distance_ranks, state.distance_places, rank, DISTANCE_WEIGHT_CEILING);
  const auto distance = static_cast<uint16_t>(high * 128 + read_bits(d, 7));

  const uint16_t bias = state.long_match_bias;
  const uint16_t bonus_from = state.length_bonus_distance;
  if (n == 1 || n == 4) {
    // neutral lengths leave the bias alone
  } else if (n == 0 && distance <= bonus_from) {
    const unsigned raised = bias + 1u;
    state.long_match_bias = static_cast<uint16_t>(raised - raised / 256);
  } else if (bias > 0) {
    state.long_match_bias = static_cast<uint16_t>(bias - 1);
  }

  unsigned length = n + 3;
  if (distance >= bonus_from) length += 1;
  if (distance <= 256) length += 8;

  // Decided from the values on entry; applies from the next match on.
  const bool far = bias > LONG_MATCH_BIAS_FAR || (state.literal_rank_avg >= 0x2A00 && length_avg < 64);
  state.length_bonus_distance = far ? LENGTH_BONUS_FAR : LENGTH_BONUS_NEAR;

  remember_match(state, distance, static_cast<uint16_t>(length));
  copy_match(d, distance, static_cast<uint16_t>(length));
}

}  // namespace dezek
