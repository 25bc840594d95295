// Flag bits: which kind of token comes next.
//
// Flag bits come in bytes, and the bytes are coded like literals: by their
// rank in flag_ranks, an adaptive list that keeps the frequent flag patterns
// at low ranks and so at short H4 codes.  A new flag byte's code sits in the
// bit stream right where its first bit is needed, which may be between the
// two flag bits of one token.
#pragma once

#include "decompressor/bit_input.h"
#include "decompressor/decoder.h"

namespace dezek {

// Decodes the next flag byte into flag_byte (flag_bits_left is the caller's).
[[gnu::always_inline]] inline void read_flag_byte(Decoder& d) {
  DecoderState& state = *d.state;
  const unsigned rank = read_code(d, H4);
  d.flag_byte = rank_promote(state.flag_ranks, state.flag_places, rank, FLAG_WEIGHT_CEILING);
}

// Takes the next flag bit, decoding a new flag byte when the current one is
// used up.
[[gnu::always_inline]] inline unsigned take_flag_bit(Decoder& d) {
  if (--d.flag_bits_left < 0) {
    read_flag_byte(d);
    d.flag_bits_left = 7;
  }
  const unsigned bit = d.flag_byte >> 7;
  d.flag_byte = static_cast<uint8_t>(d.flag_byte << 1);
  return bit;
}

enum class TokenKind { LITERAL, SHORT_MATCH, LONG_MATCH };

// Takes the flag bits of the next token and names its kind.  The one-bit
// code 1 goes to whichever of literal and long match has the greater weight
// (literal on a tie), 01 to the other, and 00 means a short match.  In
// literal mode no flag bit is taken.
[[gnu::always_inline]] inline TokenKind next_token_kind(Decoder& d) {
  const DecoderState& state = *d.state;
  fill_bits(d);
  if (state.literal_mode != 0) return TokenKind::LITERAL;
  const bool long_favoured = state.long_match_weight > state.literal_weight;
  if (take_flag_bit(d) != 0) return long_favoured ? TokenKind::LONG_MATCH : TokenKind::LITERAL;
  if (take_flag_bit(d) != 0) return long_favoured ? TokenKind::LITERAL : TokenKind::LONG_MATCH;
  return TokenKind::SHORT_MATCH;
}

}  // namespace dezek
