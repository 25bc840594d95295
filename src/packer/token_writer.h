// The encoder's model of the decoder and the writer of the bit stream.
//
// TokenWriter is the only place that knows how a token is spelled.  Each
// emitting member writes one token's bits and then changes the modelled
// DecoderState exactly as the decoder's token decoder will when it reads
// those bits, in the decoder's order, reusing the decoder's own rank-list
// operations.  Policies (packer.cpp) ask it what is legal and what a token
// would cost, decide, and call one emitter; they never touch the model.
//
// Flag bytes are the awkward part of the stream: the decoder reads a flag
// byte's code at the point where it needs the byte's first bit, before the
// tokens that the byte's eight bits then serve, and the code is the byte's
// rank in the adaptive flag_ranks list.  The writer therefore opens a
// placeholder at that point, holds back all following token bits, and once
// the eighth flag bit is known writes the flag byte's code and releases the
// held bits behind it.  Flag bytes close in stream order, so flag_ranks is
// promoted in the order the decoder reads them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "decompressor/code_sets.h"
#include "decompressor/decoder_state.h"
#include "packer/packer.h"

namespace dezek::packing {

// A symbol's code, right-aligned, and its length in bits.
struct Code {
  uint16_t bits;
  uint8_t length;
};

// Every code of every set, by set and symbol (built on first use).
using CodeTable = std::array<std::array<Code, 258>, CODE_SET_COUNT>;
const CodeTable& code_table();

// The code of `symbol` in `set` (builds the code lists on first use).
Code code_of(CodeSet set, unsigned symbol);

// One of the model's weighted rank lists together with its inverse, value to
// rank, which the decoder never needs but the encoder asks for every token.
class RankIndex {
 public:
  RankIndex(uint16_t* list, uint8_t* places, unsigned ceiling);
  unsigned rank_of(uint8_t value) const { return rank_[value]; }
  uint8_t value_at(unsigned rank) const { return static_cast<uint8_t>(list_[rank] >> 8); }
  // rank_promote as the decoder calls it; true when the list renormalised first.
  bool promote(unsigned rank);

 private:
  uint16_t* list_;
  uint8_t* places_;
  unsigned ceiling_;
  uint8_t rank_[256];
};

// MSB-first bit output.
class BitSink {
 public:
  // Room for `bytes` bytes of output, so that the buffer is never copied
  // as it grows (capacity not written to costs no memory).
  void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
  void put(unsigned bits, unsigned count);
  // Pads the last byte with 0 bits and hands over the bytes.
  std::vector<uint8_t> take();
  // Appends the whole bytes written so far to `out` and forgets them.
  void drain(std::vector<uint8_t>& out);

 private:
  std::vector<uint8_t> bytes_;
  // Bits not yet in bytes_, the last in the lowest bit; whole bytes go out
  // four at a time.
  uint64_t pending_ = 0;
  unsigned pending_bits_ = 0;
  // Moves the whole bytes of pending_ into bytes_.
  void settle();
};

enum class TokenKind { literal, long_match, short_match };

// Effective distance of a coded one: 0 copies a position onto itself, which
// is the byte written 65536 positions earlier.
inline uint32_t effective_distance(uint16_t coded) { return coded == 0 ? 65536u : coded; }

// Length ranges of the match forms, given the model (min > max: unusable).
struct LengthRange {
  unsigned min;
  unsigned max;
};

class TokenWriter {
 public:
  // Starts a file: the model must already hold the fresh-start or the
  // continuation state.  The decoder reads the first flag byte before the
  // first token, so its placeholder opens here.
  TokenWriter(DecoderState& model, uint16_t window_pos, PackStats& stats);

  const DecoderState& model() const { return model_; }
  bool literal_mode() const { return model_.literal_mode != 0; }
  uint16_t window_pos() const { return window_pos_; }
  unsigned short_repeat_state() const { return short_repeat_state_; }
  unsigned flag_bits_left() const { return flag_open_ ? 8 - flag_used_ : 0; }
  unsigned literal_rank(uint8_t value) const { return literals_.rank_of(value); }
  unsigned short_position(uint32_t distance) const { return short_position_[distance - 1]; }
  uint8_t short_distance_at(unsigned position) const { return model_.short_distance_list[position]; }
  unsigned distance_rank(unsigned high_part) const {
    return distances_.rank_of(static_cast<uint8_t>(high_part));
  }
  uint8_t distance_high_at(unsigned rank) const { return distances_.value_at(rank); }
  // Ring distance that code 10 + slot would take (slot 0 the most recent).
  uint16_t ring_distance(unsigned slot) const {
    return model_.old_distances[(model_.old_distance_next + 3 - slot) & 3];
  }

  // Legal lengths of each match form at a coded distance (min > max:
  // unusable); the code sets the next token of each kind would use (U8
  // stands for both the U8 code and the plain form of a long length); and
  // the cost in bits of each token alone: flag bits are priced by
  // flag_cost.  Inline, since a policy asks for them many times a byte.
  static constexpr LengthRange near_range() { return {2, 10}; }
  static constexpr LengthRange far_range() { return {5, 260}; }

  CodeSet literal_set() const {
    const unsigned avg = model_.literal_rank_avg;
    if (avg >= 0x7600) return H6;
    if (avg >= 0x5E00) return H5;
    if (avg >= 0x3600) return H4;
    if (avg >= 0x0E00) return H3;
    return H2;
  }

  CodeSet short_set() const {
    const bool high = model_.short_length_avg >= 37;
    if (model_.short_table_select != 0) return high ? S3 : S2;
    return high ? S1 : S0;
  }

  CodeSet long_length_set() const {
    if (model_.long_length_avg >= 122) return H1;
    if (model_.long_length_avg >= 64) return H0;
    return U8;
  }

  CodeSet distance_set() const {
    if (model_.distance_rank_avg >= 0x2900) return H4;
    if (model_.distance_rank_avg >= 0x0700) return H3;
    return H2;
  }

  LengthRange long_range(uint16_t distance) const {
    if (distance > 32767) return {1, 0};
    const unsigned bonus = (distance >= model_.length_bonus_distance ? 1u : 0u) + (distance <= 256 ? 8u : 0u);
    return {3 + bonus, 258 + bonus};
  }

  LengthRange ring_range(unsigned slot) const { return ring_range_of(slot, ring_distance(slot)); }

  // The same for a ring slot that would hold the coded distance `distance`
  // (a plan looks ahead to rings the model does not hold yet).
  LengthRange ring_range_of(unsigned slot, uint16_t distance) const {
    const unsigned bonus = (distance > 256 ? 1u : 0u) + (distance > model_.length_bonus_distance ? 1u : 0u);
    // Code 10 with symbol 255 is the table toggle, not a match.
    return {2 + bonus, (slot == 0 ? 256 : 257) + bonus};
  }

  unsigned flag_cost(TokenKind kind) const {
    if (kind == TokenKind::short_match) return 2;
    const bool long_first = model_.long_match_weight > model_.literal_weight;
    return (kind == TokenKind::long_match) == long_first ? 1 : 2;
  }

  unsigned literal_cost(uint8_t value) const {
    const unsigned rank = literals_.rank_of(value);
    return code_for(literal_set(), literal_mode() ? rank + 1 : rank).length;
  }

  unsigned escape_match_cost(uint16_t distance) const {
    return code_for(literal_set(), 0).length + 2u + code_for(H4, distance >> 5).length + 5u;
  }

  unsigned leave_literal_mode_cost() const { return code_for(literal_set(), 0).length + 1u; }

  unsigned repeat_cost() const {
    if (short_repeat_state_ == 2) return 1;
    return code_for(short_set(), 9).length;
  }

  unsigned near_cost(unsigned position, unsigned length) const {
    return (short_repeat_state_ == 2 ? 1u : 0u) + code_for(short_set(), length - 2).length +
           code_for(H4, position).length;
  }

  unsigned ring_cost(unsigned slot, unsigned length) const {
    return ring_cost_of(slot, ring_distance(slot), length);
  }

  unsigned ring_cost_of(unsigned slot, uint16_t distance, unsigned length) const {
    const unsigned symbol = length - ring_range_of(slot, distance).min;
    return (short_repeat_state_ == 2 ? 1u : 0u) + code_for(short_set(), 10 + slot).length +
           code_for(H0, symbol).length;
  }

  unsigned far_cost(unsigned length) const {
    // Costed with S2/S3 even before the toggle: that is where code 14 lives.
    const CodeSet set = model_.short_length_avg >= 37 ? S3 : S2;
    return (short_repeat_state_ == 2 ? 1u : 0u) + code_for(set, 14).length + code_for(H1, length - 5).length +
           15u;
  }

  unsigned toggle_cost() const {
    return flag_cost(TokenKind::short_match) + (short_repeat_state_ == 2 ? 1u : 0u) +
           code_for(short_set(), 10).length + code_for(H0, 255).length;
  }

  // A long match's cost is its length symbol's code and its distance's
  // (the high part's rank code and seven plain bits), which a plan prices
  // apart.
  unsigned long_length_cost(unsigned symbol) const {
    const CodeSet set = long_length_set();
    if (set != U8) return code_for(set, symbol).length;
    return symbol < 8 ? symbol + 1 : 16;
  }

  unsigned long_distance_cost(uint16_t distance) const {
    return code_for(distance_set(), distances_.rank_of(static_cast<uint8_t>(distance >> 7))).length + 7u;
  }

  unsigned long_cost(uint16_t distance, unsigned length) const {
    return long_length_cost(length - long_range(distance).min) + long_distance_cost(distance);
  }

  // The code of a short-list position (a near match's distance).
  unsigned near_position_cost(unsigned position) const { return code_for(H4, position).length; }

  // Emitters.  Each requires the token to be legal in the current model
  // and returns the number of bytes the decoder writes for it.
  unsigned literal(uint8_t value);
  unsigned leave_literal_mode();  // literal mode: escape, 1
  unsigned escape_match(uint16_t distance,
                        unsigned length);  // literal mode: escape, 0; 3 or 4 bytes, distance < 8192
  unsigned repeat(bool by_code);           // the last match again: repeat bit 1 (state 2, !by_code) or code 9
  unsigned near_match(unsigned position, unsigned length);  // codes 0-8
  unsigned ring_match(unsigned slot, unsigned length);      // codes 10-13
  unsigned toggle_table();                                  // code 10, H0 symbol 255
  unsigned far_match(uint16_t distance, unsigned length);   // code 14
  unsigned long_match(uint16_t distance, unsigned length);

  // Expects about `bytes` bytes of output.
  void reserve_output(std::size_t bytes) { sink_.reserve(bytes); }

  // Pads and codes the open flag byte and returns the packed bytes (those
  // not taken by take_output).
  std::vector<uint8_t> finish();

  // Appends the packed bytes that are settled to `out`: what lies before the
  // open flag byte's code.
  void take_output(std::vector<uint8_t>& out) { sink_.drain(out); }

 private:
  void put_bits(unsigned bits, unsigned count);
  void put_code(CodeSet set, unsigned symbol);
  void put_flag_bit(unsigned bit);
  void put_flag(TokenKind kind);
  void close_flag_byte();
  void begin_short(bool repeat_bit);
  void raise_literal_weight();
  void raise_long_match_weight();
  void set_last_match(uint16_t distance, unsigned length, bool into_history);
  unsigned advance(uint16_t distance, unsigned length);

  Code code_for(CodeSet set, unsigned symbol) const { return codes_[static_cast<std::size_t>(set)][symbol]; }

  const CodeTable& codes_ = code_table();
  DecoderState& model_;
  PackStats& stats_;
  RankIndex literals_;
  RankIndex distances_;
  RankIndex flags_;
  uint8_t short_position_[256];  // inverse of short_distance_list
  uint16_t window_pos_;
  unsigned short_repeat_state_ = 0;

  bool flag_open_ = false;
  unsigned flag_used_ = 0;
  unsigned flag_value_ = 0;
  struct HeldBits {
    uint16_t bits;
    uint8_t count;
  };
  std::vector<HeldBits> held_;  // token bits behind the open flag byte's code
  BitSink sink_;
};

}  // namespace dezek::packing
