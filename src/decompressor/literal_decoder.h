// Literal decoding: one byte, coded by its rank in literal_ranks.
//
// The rank is read with one of five canonical sets picked by
// literal_rank_avg, so the code lengths follow how well the rank list
// currently predicts the bytes.  After a long run of literals the decoder
// enters literal mode, where no flag bits are spent; there symbol 0 is an
// escape that either ends literal mode or codes a short match in place, and
// every other symbol stands for the rank one below it.
#pragma once

#include "decompressor/bit_input.h"
#include "decompressor/decoder.h"
#include "decompressor/window_output.h"

namespace dezek {

// Literals decoded outside literal mode since the last match before the
// next one can switch literal mode on.
constexpr unsigned LITERAL_MODE_RUN = 16;

// The set for literal ranks.
inline CodeSet literal_code_set(uint16_t literal_rank_avg) {
  if (literal_rank_avg >= 0x7600) return H6;
  if (literal_rank_avg >= 0x5E00) return H5;
  if (literal_rank_avg >= 0x3600) return H4;
  if (literal_rank_avg >= 0x0E00) return H3;
  return H2;
}

// Literal mode's escape, after the symbol-0 code: a 1 bit ends literal mode,
// else a match of 3 or 4 bytes at a distance of up to 8191.  Nothing else
// of the state moves.
[[gnu::always_inline]] inline void decode_literal_escape(Decoder& d) {
  DecoderState& state = *d.state;
  if (read_bits(d, 1) != 0) {
    state.literal_mode = 0;
    state.literal_run_count = 0;
    return;
  }
  const auto length = static_cast<uint16_t>(3 + read_bits(d, 1));
  const unsigned high = read_code(d, H4);
  const auto distance = static_cast<uint16_t>(high * 32 + read_bits(d, 5));
  copy_match(d, distance, length);
}

[[gnu::always_inline]] inline void decode_literal(Decoder& d) {
  DecoderState& state = *d.state;
  const CodeSet set = literal_code_set(state.literal_rank_avg);
  const uint16_t peeked = peek_bits(d);
  const uint16_t entry = code_entries(set)[peeked >> (16 - prefix_width(set))];
  unsigned rank;
  if (state.literal_mode != 0) {
    // Symbol 256 (all one bits) reads back from the table as 0; symbol 0's
    // code begins with four 0 bits in every literal set, so the peeked bits
    // tell the two apart.
    unsigned symbol = entry & 0xFF;
    if (symbol == 0 && peeked >= 0x1000) {
      symbol = 256;
      skip_bits(d, symbol_256_length(set));
    } else {
      skip_bits(d, entry >> 8);
    }
    if (symbol == 0) {
      decode_literal_escape(d);
      return;
    }
    rank = symbol - 1;
  } else {
    skip_bits(d, entry >> 8);
    rank = entry & 0xFF;
    // Literal mode starts only where a flag byte has just been used up, so
    // that the flag stream resumes with a whole new byte after it.
    const unsigned run = state.literal_run_count;
    state.literal_run_count = static_cast<uint8_t>(run + 1);
    if (run >= LITERAL_MODE_RUN && d.flag_bits_left == 0) state.literal_mode = 1;
  }

  const unsigned avg = (state.literal_rank_avg + rank) & 0xFFFF;
  state.literal_rank_avg = static_cast<uint16_t>(avg - avg / 256);

  state.literal_weight = static_cast<uint16_t>(state.literal_weight + 16);
  if (state.literal_weight >= 256) {
    state.literal_weight = 144;
    state.long_match_weight = static_cast<uint16_t>(state.long_match_weight / 2);
  }

  // Promotion moves the entry but keeps its value: the byte to output.
  put_byte(d, rank_promote(state.literal_ranks, state.literal_places, rank, LITERAL_WEIGHT_CEILING));
}

}  // namespace dezek
