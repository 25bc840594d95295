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
  void put(unsigned bits, unsigned count);
  // Pads the last byte with 0 bits and hands over the bytes.
  std::vector<uint8_t> take();

 private:
  std::vector<uint8_t> bytes_;
  uint32_t pending_ = 0;
  unsigned pending_bits_ = 0;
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

  // Legal lengths of each match form at a coded distance.
  LengthRange long_range(uint16_t distance) const;
  LengthRange ring_range(unsigned slot) const;
  static constexpr LengthRange near_range() { return {2, 10}; }
  static constexpr LengthRange far_range() { return {5, 260}; }

  // Code sets the next token of each kind would use.
  CodeSet literal_set() const;
  CodeSet short_set() const;
  CodeSet long_length_set() const;  // U8 stands for both the U8 code and the plain form
  CodeSet distance_set() const;

  // Costs in bits of the token alone; flag bits are priced by flag_cost.
  unsigned flag_cost(TokenKind kind) const;
  unsigned literal_cost(uint8_t value) const;
  unsigned escape_match_cost(uint16_t distance) const;
  unsigned leave_literal_mode_cost() const;
  unsigned repeat_cost() const;
  unsigned near_cost(unsigned position, unsigned length) const;
  unsigned ring_cost(unsigned slot, unsigned length) const;
  unsigned far_cost(unsigned length) const;
  unsigned toggle_cost() const;
  unsigned long_cost(uint16_t distance, unsigned length) const;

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

  // Pads and codes the open flag byte and returns the packed bytes.
  std::vector<uint8_t> finish();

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
