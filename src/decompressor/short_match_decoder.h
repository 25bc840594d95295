// Short match decoding: tokens flagged 00.
//
// A length code from one of four small explicit sets picks the kind:
//   0-8    length 2-10 at one of 256 small distances, named by its place in
//          short_distance_list (a used distance moves one place forward);
//   9      the last match again;
//   10-13  one of the four most recent distances, length from H0 (code 10
//          with H0 symbol 255 instead toggles S0/S1 <-> S2/S3);
//   14     (S2/S3 only) a distance of 32768-65535, length from H1.
// After two repeat codes in a row, each short match starts with one bit that
// repeats the last match once more without spending a length code.
#pragma once

#include "decompressor/bit_input.h"
#include "decompressor/decoder.h"
#include "decompressor/window_output.h"

namespace dezek {

// short_length_avg from which the sets favouring longer codes (S1, S3) are used.
constexpr uint16_t SHORT_LENGTH_SWITCH = 37;

[[gnu::always_inline]] inline CodeSet short_length_code_set(const DecoderState& state) {
  const bool longer = state.short_length_avg >= SHORT_LENGTH_SWITCH;
  if (state.short_table_select != 0) return longer ? S3 : S2;
  return longer ? S1 : S0;
}

[[gnu::always_inline]] inline void remember_match(DecoderState& state, uint16_t distance, uint16_t length) {
  push_old_distance(state, distance);
  state.last_length = length;
  state.last_distance = distance;
}

[[gnu::always_inline]] inline void decode_short_match(Decoder& d) {
  DecoderState& state = *d.state;
  state.literal_run_count = 0;

  if (d.short_repeat_state == 2) {
    if (read_bits(d, 1) != 0) {
      copy_match(d, state.last_distance, state.last_length);
      return;
    }
    d.short_repeat_state = 0;
  }

  const unsigned code = read_code(d, short_length_code_set(state));
  if (code <= 8) {
    d.short_repeat_state = 0;
    const unsigned avg = (state.short_length_avg + code) & 0xFFFF;
    state.short_length_avg = static_cast<uint16_t>(avg - avg / 16);
    const unsigned place = read_code(d, H4);
    uint8_t* const list = state.short_distance_list;
    const uint8_t distance_less_one = list[place];
    if (place > 0) {
      list[place] = list[place - 1];
      list[place - 1] = distance_less_one;
    }
    const auto distance = static_cast<uint16_t>(distance_less_one + 1);
    const auto length = static_cast<uint16_t>(code + 2);
    remember_match(state, distance, length);
    copy_match(d, distance, length);
    return;
  }

  if (code == 9) {
    d.short_repeat_state += 1;
    copy_match(d, state.last_distance, state.last_length);
    return;
  }

  if (code == 14) {
    // Far matches stay out of the ring of recent distances.
    d.short_repeat_state = 0;
    const auto length = static_cast<uint16_t>(read_code(d, H1) + 5);
    const auto distance = static_cast<uint16_t>(32768 + read_bits(d, 15));
    state.last_length = length;
    state.last_distance = distance;
    copy_match(d, distance, length);
    return;
  }

  // Codes 10 to 13: the most recent distance back to the oldest of four.
  const uint16_t distance = state.old_distances[(state.old_distance_next - (code - 9)) & 3];
  d.short_repeat_state = 0;
  const unsigned symbol = read_code(d, H0);
  if (code == 10 && symbol == 255) {
    state.short_table_select = state.short_table_select != 0 ? 0 : 1;
    return;
  }
  unsigned length = symbol + 2;
  if (distance > 256) length += 1;
  if (distance > state.length_bonus_distance) length += 1;
  remember_match(state, distance, static_cast<uint16_t>(length));
  copy_match(d, distance, static_cast<uint16_t>(length));
}

}  // namespace dezek
