/*
 * Spells tokens as bits while stepping a DecoderState in lockstep, so each code is chosen from the
 * state the decoder will have when it reads it. An emitter checks legality, writes flag bits and
 * codes, and changes an average or list only after the codes that depend on it; moving an update
 * earlier would select another set or rank. Bits go through put_bits, which holds them behind an
 * open flag byte or passes them to BitSink, and close_flag_byte writes the flag code before
 * releasing them. finish comes last, since it closes the open flag byte and moves the output away.
 */
#include "packer/token_writer.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace dezek::packing {
namespace {

// A broken precondition here would silently desynchronise the stream from
// the model, which no later check could trace back; stop at the cause.
[[noreturn]] void model_fault(const char* what) {
  std::fprintf(stderr, "packer: %s\n", what);
  std::abort();
}

inline void require(bool condition, const char* what) {
  if (!condition) model_fault(what);
}

// Decaying average: adds `value` and removes 1/`divisor` of the sum, all in
// 16-bit arithmetic as the decoder does it.
inline uint16_t decay(uint16_t average, unsigned value, unsigned divisor) {
  // The sum wraps at 16 bits before the division, which truncates, so a sum below `divisor` loses
  // nothing. With divisor 16, 10 plus 4 stays 14, while 100 plus 4 gives 104 - 6 = 98.
  const auto v = static_cast<uint16_t>(average + value);
  return static_cast<uint16_t>(v - v / divisor);
}

}  // namespace

const CodeTable& code_table() {
  static const CodeTable table = [] {
    // Rebuilding the canonical lists is harmless when the program already
    // did: they are constant data.
    build_code_lists();
    // Zero-filled first: a symbol past its list's 0 terminator keeps length 0, which would be
    // written as no bits at all. Hence the range check in code_of.
    CodeTable t{};
    for (int set = S0; set < CODE_SET_COUNT; ++set) {
      const uint16_t* list = code_list(static_cast<CodeSet>(set));
      for (unsigned symbol = 0; list[symbol] != 0; ++symbol) {
        t[static_cast<std::size_t>(set)][symbol] = {static_cast<uint16_t>(code_bits(list[symbol])),
                                                    static_cast<uint8_t>(code_length(list[symbol]))};
      }
    }
    return t;
  }();
  return table;
}

Code code_of(CodeSet set, unsigned symbol) {
  require(symbol < symbol_count(set), "symbol outside its code set");
  return code_table()[static_cast<std::size_t>(set)][symbol];
}

// ---------------------------------------------------------------- RankIndex

RankIndex::RankIndex(uint16_t* list, uint8_t* places, unsigned ceiling)
    : list_(list), places_(places), ceiling_(ceiling) {
  // An entry holds its value in the high byte and its weight in the low one. The 256 values must
  // be distinct, or parts of rank_ would stay unset.
  for (unsigned rank = 0; rank < 256; ++rank) rank_[list_[rank] >> 8] = static_cast<uint8_t>(rank);
}

bool RankIndex::promote(unsigned rank) {
  // Must be read before rank_promote, which may change the weight tested here.
  const bool renormalises = (list_[rank] & 0xFF) >= ceiling_;
  const uint8_t promoted = rank_promote(list_, places_, rank, ceiling_);
  // The promoted value swapped places with the value now found at `rank`;
  // renormalisation moves no values.
  const auto displaced = static_cast<uint8_t>(list_[rank] >> 8);
  if (displaced != promoted) {
    // The displaced value's old rank is where the promoted one went, so it is read before it is
    // overwritten. If A at rank 9 trades with B at rank 5, A gets 5 and B gets 9.
    rank_[promoted] = rank_[displaced];
    rank_[displaced] = static_cast<uint8_t>(rank);
  }
  return renormalises;
}

// ------------------------------------------------------------------ BitSink

void BitSink::put(unsigned bits, unsigned count) {
  // At most 31 bits wait between calls, and `count` must stay below 32 for the mask's shift to be
  // defined. With 30 bits waiting, 5 more make 35: the oldest 32 leave as four bytes and 3 stay.
  pending_ = (pending_ << count) | (bits & ((1u << count) - 1));
  pending_bits_ += count;
  if (pending_bits_ >= 32) {
    pending_bits_ -= 32;
    const auto word = static_cast<uint32_t>(pending_ >> pending_bits_);
    const uint8_t out[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                            static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    bytes_.insert(bytes_.end(), out, out + 4);
    pending_ &= (uint64_t{1} << pending_bits_) - 1;
  }
}

void BitSink::settle() {
  while (pending_bits_ >= 8) {
    pending_bits_ -= 8;
    bytes_.push_back(static_cast<uint8_t>(pending_ >> pending_bits_));
  }
  pending_ &= (uint64_t{1} << pending_bits_) - 1;
}

std::vector<uint8_t> BitSink::take() {
  // The padding can itself complete 32 bits and flush them, as 29 plus 3 do; settle then finds
  // nothing left.
  if (pending_bits_ % 8 != 0) put(0, 8 - pending_bits_ % 8);
  settle();
  return std::move(bytes_);
}

void BitSink::drain(std::vector<uint8_t>& out) {
  // Up to 7 bits stay in pending_, so writing can go on after a drain and the pieces join into one
  // unbroken stream.
  settle();
  out.insert(out.end(), bytes_.begin(), bytes_.end());
  bytes_.clear();
}

// -------------------------------------------------------------- TokenWriter

TokenWriter::TokenWriter(DecoderState& model, uint16_t window_pos, PackStats& stats)
    : model_(model),
      stats_(stats),
      literals_(model.literal_ranks, model.literal_places, LITERAL_WEIGHT_CEILING),
      distances_(model.distance_ranks, model.distance_places, DISTANCE_WEIGHT_CEILING),
      flags_(model.flag_ranks, model.flag_places, FLAG_WEIGHT_CEILING),
      window_pos_(window_pos) {
  for (unsigned i = 0; i < 256; ++i) short_position_[model_.short_distance_list[i]] = static_cast<uint8_t>(i);
  flag_open_ = true;
}

// ---------------------------------------------------------------- Costs

// ------------------------------------------------------------- Bit output

void TokenWriter::put_bits(unsigned bits, unsigned count) {
  if (flag_open_) {
    held_.push_back({static_cast<uint16_t>(bits), static_cast<uint8_t>(count)});
  } else {
    sink_.put(bits, count);
  }
}

void TokenWriter::put_code(CodeSet set, unsigned symbol) {
  const Code code = code_of(set, symbol);
  ++stats_.codes[set];
  put_bits(code.bits, code.length);
}

void TokenWriter::put_flag_bit(unsigned bit) {
  if (!flag_open_) {
    // The decoder has used up its flag byte and reads the next one's code
    // right here, between this token's earlier bits and its later ones.
    flag_open_ = true;
    flag_used_ = 0;
    flag_value_ = 0;
  }
  // Flag bits fill the byte from bit 7 down. A two-bit flag may straddle bytes: its first bit
  // closes one and releases the held bits, its second opens the next.
  flag_value_ |= bit << (7 - flag_used_);
  if (++flag_used_ == 8) close_flag_byte();
}

void TokenWriter::close_flag_byte() {
  const auto value = static_cast<uint8_t>(flag_value_);
  const unsigned rank = flags_.rank_of(value);
  const Code code = code_of(H4, rank);
  ++stats_.codes[H4];
  ++stats_.flag_bytes;
  // Goes straight to sink_: flag_open_ is still true, so put_bits would queue this code behind the
  // very bits it must precede.
  sink_.put(code.bits, code.length);
  if (flags_.promote(rank)) ++stats_.renormalisations[2];
  for (const HeldBits& held : held_) sink_.put(held.bits, held.count);
  held_.clear();
  flag_open_ = false;
}

void TokenWriter::put_flag(TokenKind kind) {
  // begin_short and long_match come through here too, so this check also keeps their tokens out of
  // literal mode.
  require(!literal_mode(), "flag bits in literal mode");
  if (kind == TokenKind::short_match) {
    put_flag_bit(0);
    put_flag_bit(0);
    return;
  }
  // The heavier kind gets flag 1 and the lighter 01; on equal weights the literal gets 1. With
  // long matches at 0x90 and literals at 0x80, a long match takes one bit. Callers raise the
  // token's own weight only afterwards.
  const bool long_first = model_.long_match_weight > model_.literal_weight;
  const bool one_bit = (kind == TokenKind::long_match) == long_first;
  if (one_bit) {
    put_flag_bit(1);
  } else {
    put_flag_bit(0);
    put_flag_bit(1);
  }
  if (kind == TokenKind::literal) {
    ++(one_bit ? stats_.literal_flag_one_bit : stats_.literal_flag_two_bits);
  } else {
    ++(one_bit ? stats_.long_flag_one_bit : stats_.long_flag_two_bits);
  }
}

// ------------------------------------------------------------ Model steps

void TokenWriter::raise_literal_weight() {
  model_.literal_weight = static_cast<uint16_t>(model_.literal_weight + 16);
  // From 0xF0 the sum is 0x100, so this weight restarts at 0x90 and the other is halved, say from
  // 0x80 to 0x40.
  if (model_.literal_weight >= 256) {
    model_.literal_weight = 0x90;
    model_.long_match_weight = static_cast<uint16_t>(model_.long_match_weight / 2);
  }
}

void TokenWriter::raise_long_match_weight() {
  model_.long_match_weight = static_cast<uint16_t>(model_.long_match_weight + 16);
  if (model_.long_match_weight >= 256) {
    model_.long_match_weight = 0x90;
    model_.literal_weight = static_cast<uint16_t>(model_.literal_weight / 2);
  }
}

void TokenWriter::set_last_match(uint16_t distance, unsigned length, bool into_history) {
  if (into_history) push_old_distance(model_, distance);
  model_.last_distance = distance;
  model_.last_length = static_cast<uint16_t>(length);
}

unsigned TokenWriter::advance(uint16_t distance, unsigned length) {
  // Positions are modulo 65536, so distance 0 gives the target itself. From position 65530, 10
  // bytes wrap and leave window_pos_ at 4; ending exactly at 65536 is not counted as a wrap.
  const unsigned source = static_cast<uint16_t>(window_pos_ - distance);
  if (window_pos_ + length > 65536 || source + length > 65536) ++stats_.window_wraps;
  window_pos_ = static_cast<uint16_t>(window_pos_ + length);
  return length;
}

void TokenWriter::begin_short(bool repeat_bit) {
  put_flag(TokenKind::short_match);
  model_.literal_run_count = 0;
  // Only state 2 has a repeat bit; otherwise `repeat_bit` is ignored. A 1 keeps the state at 2, so
  // the next repeat can use the bit again, while a 0 resets it and a short code follows.
  if (short_repeat_state_ == 2) {
    put_bits(repeat_bit ? 1 : 0, 1);
    if (!repeat_bit) {
      ++stats_.repeat_bits_zero;
      short_repeat_state_ = 0;
    }
  }
}

// --------------------------------------------------------------- Emitters

unsigned TokenWriter::literal(uint8_t value) {
  const unsigned rank = literals_.rank_of(value);
  const CodeSet set = literal_set();
  if (literal_mode()) {
    // Symbol 0 is the escape in literal mode, so ranks move up by one and rank 255 becomes symbol
    // 256.
    put_code(set, rank + 1);
    ++stats_.literal_mode_literals;
    if (rank == 255) ++stats_.literal_mode_rank255;
  } else {
    put_flag(TokenKind::literal);
    put_code(set, rank);
    // `run` counts the literals before this one, so the 17th in a row is the first that can enter
    // literal mode.
    const unsigned run = model_.literal_run_count;
    model_.literal_run_count = static_cast<uint8_t>(run + 1);
    // flag_bits_left is 0 exactly when this token's flag code used the
    // last bit of its byte; the decoder then drops flag bits altogether.
    if (run >= 16 && flag_bits_left() == 0) {
      model_.literal_mode = 1;
      ++stats_.literal_mode_entries;
    }
  }
  model_.literal_rank_avg = decay(model_.literal_rank_avg, rank, 256);
  raise_literal_weight();
  ++stats_.literals;
  ++stats_.literal_sets[set - H2];
  window_pos_ = static_cast<uint16_t>(window_pos_ + 1);
  if (literals_.promote(rank)) ++stats_.renormalisations[0];
  return 1;
}

unsigned TokenWriter::leave_literal_mode() {
  require(literal_mode(), "escape outside literal mode");
  put_code(literal_set(), 0);
  put_bits(1, 1);
  // The run restarts too, so the mode cannot return before 17 more literals. No flag byte is
  // opened here; the next token's first flag bit does that.
  model_.literal_mode = 0;
  model_.literal_run_count = 0;
  ++stats_.literal_mode_exits;
  return 0;
}

unsigned TokenWriter::escape_match(uint16_t distance, unsigned length) {
  require(literal_mode() && distance < 8192 && (length == 3 || length == 4), "illegal escape match");
  put_code(literal_set(), 0);
  put_bits(0, 1);
  put_bits(length == 4 ? 1 : 0, 1);
  // Distance 1000 splits into 31 and 5 low bits holding 8. Neither the last match nor the ring is
  // updated, so a later repeat copies the match from before this token.
  put_code(H4, distance >> 5);
  put_bits(distance & 31, 5);
  ++stats_.escape_matches;
  return advance(distance, length);
}

unsigned TokenWriter::repeat(bool by_code) {
  // Must precede the test below, as it may change the state. In state 2, by_code false writes bit
  // 1 and is done; by_code true writes bit 0, drops to state 0, then writes code 9 and ends in
  // state 1. Below state 2 both spellings give code 9.
  begin_short(!by_code);
  if (short_repeat_state_ == 2) {
    ++stats_.repeat_bits_one;
  } else {
    ++stats_.short_sets[short_set() - S0];
    ++stats_.short_codes[9];
    put_code(short_set(), 9);
    ++short_repeat_state_;
  }
  return advance(model_.last_distance, model_.last_length);
}

unsigned TokenWriter::near_match(unsigned position, unsigned length) {
  require(position < 256 && length >= 2 && length <= 10, "illegal short match");
  begin_short(false);
  const unsigned code = length - 2;
  ++stats_.short_sets[short_set() - S0];
  ++stats_.short_codes[code];
  put_code(short_set(), code);
  short_repeat_state_ = 0;
  model_.short_length_avg = decay(model_.short_length_avg, code, 16);
  put_code(H4, position);
  uint8_t* list = model_.short_distance_list;
  const uint8_t x = list[position];
  // The used entry moves one place forward and short_position_ follows both values. With 20 at
  // position 5, the distance is 21 and the entry ends at position 4; at position 0 nothing moves.
  if (position > 0) {
    const uint8_t before = list[position - 1];
    list[position - 1] = x;
    list[position] = before;
    short_position_[x] = static_cast<uint8_t>(position - 1);
    short_position_[before] = static_cast<uint8_t>(position);
  }
  const auto distance = static_cast<uint16_t>(x + 1);
  set_last_match(distance, length, true);
  return advance(distance, length);
}

unsigned TokenWriter::ring_match(unsigned slot, unsigned length) {
  const LengthRange range = ring_range(slot);
  require(slot < 4 && length >= range.min && length <= range.max, "illegal ring match");
  // Taken before set_last_match pushes it into the ring and changes what the slots refer to.
  const uint16_t distance = ring_distance(slot);
  begin_short(false);
  ++stats_.short_sets[short_set() - S0];
  ++stats_.short_codes[10 + slot];
  put_code(short_set(), 10 + slot);
  short_repeat_state_ = 0;
  put_code(H0, length - range.min);
  set_last_match(distance, length, true);
  return advance(distance, length);
}

unsigned TokenWriter::toggle_table() {
  begin_short(false);
  ++stats_.short_sets[short_set() - S0];
  put_code(short_set(), 10);
  short_repeat_state_ = 0;
  put_code(H0, 255);
  // Flipped only after code 10 is written, which must still come from the old table.
  model_.short_table_select = model_.short_table_select != 0 ? 0 : 1;
  ++stats_.table_toggles;
  return 0;
}

unsigned TokenWriter::far_match(uint16_t distance, unsigned length) {
  require(model_.short_table_select != 0 && distance >= 32768 && length >= 5 && length <= 260,
          "illegal far match");
  begin_short(false);
  ++stats_.short_sets[short_set() - S0];
  ++stats_.short_codes[14];
  put_code(short_set(), 14);
  short_repeat_state_ = 0;
  put_code(H1, length - 5);
  put_bits(distance - 32768u, 15);
  // A far match stays out of the ring but can still be repeated as the last match.
  set_last_match(distance, length, false);
  return advance(distance, length);
}

unsigned TokenWriter::long_match(uint16_t distance, unsigned length) {
  const LengthRange range = long_range(distance);
  // Above distance 32767 the range is 1 to 0, which no length meets, so the high part taken below
  // fits in a byte.
  require(length >= range.min && length <= range.max, "illegal long match");
  const unsigned symbol = length - range.min;

  put_flag(TokenKind::long_match);
  raise_long_match_weight();
  model_.literal_run_count = 0;

  // Kept because the bonus choice at the end tests the average from before this match.
  const uint16_t length_avg = model_.long_length_avg;
  const CodeSet length_set = long_length_set();
  if (length_set != U8) {
    put_code(length_set, symbol);
    ++(length_set == H0 ? stats_.long_length_h0 : stats_.long_length_h1);
  } else if (symbol < 8) {
    put_code(U8, symbol);
    ++stats_.long_length_u8;
  } else {
    // Eight 0 bits announce a plain symbol, so these lengths take 16 bits where symbols 0 to 7
    // take 1 to 8.
    put_bits(0, 8);
    put_bits(symbol, 8);
    ++stats_.long_length_plain;
  }
  model_.long_length_avg = decay(length_avg, symbol, 32);

  const CodeSet rank_set = distance_set();
  // Distance 1000 gives high part 7, coded by its rank, and 104 in seven plain bits.
  const unsigned high = distance >> 7;
  const unsigned rank = distances_.rank_of(static_cast<uint8_t>(high));
  put_code(rank_set, rank);
  ++stats_.long_distance_sets[rank_set - H2];
  model_.distance_rank_avg = decay(model_.distance_rank_avg, rank, 256);
  if (distances_.promote(rank)) ++stats_.renormalisations[1];
  put_bits(distance & 127, 7);

  // The tests at the end use this old bias: a match that lifts it from 176 to 177 does not yet
  // force the far bonus, but the next long match does. The bias tops out at 255, where decay takes
  // the added 1 back.
  const uint16_t bias = model_.long_match_bias;
  const uint16_t bonus_from = model_.length_bonus_distance;
  ++(bonus_from == LENGTH_BONUS_NEAR ? stats_.long_with_near_bonus : stats_.long_with_far_bonus);
  if (symbol == 1 || symbol == 4) {
    // these two lengths leave the bias alone
  } else if (symbol == 0 && distance <= bonus_from) {
    model_.long_match_bias = decay(bias, 1, 256);
  } else if (bias > 0) {
    model_.long_match_bias = static_cast<uint16_t>(bias - 1);
  }
  if (bias > 176) {
    model_.length_bonus_distance = LENGTH_BONUS_FAR;
    ++stats_.far_bonus_by_bias;
  } else if (model_.literal_rank_avg >= 0x2A00 && length_avg < 64) {
    model_.length_bonus_distance = LENGTH_BONUS_FAR;
  } else {
    model_.length_bonus_distance = LENGTH_BONUS_NEAR;
  }

  ++stats_.long_matches;
  set_last_match(distance, length, true);
  return advance(distance, length);
}

std::vector<uint8_t> TokenWriter::finish() {
  if (flag_open_) {
    // The unused flag bits are never read; pick the value with the cheapest
    // code among those that agree with the bits that were used.
    const unsigned free_bits = 8 - flag_used_;
    const unsigned prefix = flag_value_ >> free_bits;
    for (unsigned rank = 0; rank < 256; ++rank) {
      if ((static_cast<unsigned>(flags_.value_at(rank)) >> free_bits) == prefix) {
        flag_value_ = flags_.value_at(rank);
        break;
      }
    }
    close_flag_byte();
  }
  return sink_.take();
}

}  // namespace dezek::packing
