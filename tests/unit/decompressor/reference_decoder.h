// A slow, plain second decoder of the unpack-15 stream, for differential
// testing of decompress_file.
//
// It is written for reading, not for speed: codes are found by comparing the
// next bits with every code of a set in turn, the code sets are rebuilt here
// from their code-length counts and bit strings, the rank lists have their
// own promotion and renormalisation, and every step of a token is spelled
// out in the order the format defines it.  It shares only the DecoderState
// record (so that the two states can be compared field by field), the
// callback types and the result codes with the product code.
//
// Three things are not part of the original format and are mirrored on
// purpose: the count of bytes still due is 64-bit, so that sizes of 2 GiB
// and more do not read as negative; a pass of the decoding loop that
// starts after the consumed bits have run past the genuine input flushes the
// window and returns DECODE_OVERRUN instead of decoding stale bytes without
// end; and the input buffer past the genuine input (its spare bytes too)
// reads as zeros after every refill, so that the token that runs past the
// input decodes the same whatever an earlier file left there.
//
// The header is free of test framework code so that the fuzz target can use
// it too.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "decompressor/code_sets.h"
#include "decompressor/decoder_state.h"
#include "decompressor/decompress.h"

namespace dezek::reference {

// ---------------------------------------------------------------------------
// Code sets

struct Code {
  unsigned bits;    // the code, right-aligned
  unsigned length;  // 1 to 12
};

inline std::vector<Code> codes_from_strings(std::initializer_list<const char*> strings) {
  std::vector<Code> codes;
  for (const char* s : strings) {
    Code c{0, 0};
    for (; *s != '\0'; ++s) {
      c.bits = c.bits * 2 + (*s == '1' ? 1u : 0u);
      ++c.length;
    }
    codes.push_back(c);
  }
  return codes;
}

// A canonical code from its number of codes of each length 1 to 12: codes
// of one length are consecutive numbers, and each length starts at the
// number after the shorter codes, doubled.
inline std::vector<Code> canonical_codes(const std::array<unsigned, 12>& counts) {
  std::vector<Code> codes;
  unsigned code = 0;
  for (unsigned length = 1; length <= 12; ++length) {
    code *= 2;
    for (unsigned i = 0; i < counts[length - 1]; ++i) codes.push_back(Code{code++, length});
  }
  return codes;
}

inline std::array<std::vector<Code>, CODE_SET_COUNT> build_all_codes() {
  std::array<std::vector<Code>, CODE_SET_COUNT> all;
  const std::initializer_list<const char*> shared_tail = {"1100", "1000", "10010", "100110", "100111"};
  all[S0] =
      codes_from_strings({"0", "101", "1101", "1110", "11110", "111110", "1111110", "11111110", "11111111"});
  all[S1] = codes_from_strings({"00", "010", "011", "101", "1101", "1110", "11110", "111110", "111111"});
  all[S2] =
      codes_from_strings({"0", "1010", "1101", "1110", "11110", "111110", "1111110", "11111110", "11111111"});
  all[S3] = codes_from_strings({"00", "010", "011", "1010", "1101", "1110", "11110", "111110", "111111"});
  for (std::vector<Code>* list : {&all[S0], &all[S1], &all[S2], &all[S3]}) {
    const std::vector<Code> tail = codes_from_strings(shared_tail);
    list->insert(list->end(), tail.begin(), tail.end());
  }
  all[S2].push_back(Code{0b1011, 4});  // code 14, only in the sets that toggle selects
  all[S3].push_back(Code{0b1011, 4});
  for (unsigned k = 0; k < 8; ++k) all[U8].push_back(Code{1, k + 1});  // k zero bits, then a 1
  all[U8].push_back(Code{0, 8});
  all[H0] = canonical_codes({0, 2, 1, 2, 2, 4, 5, 4, 4, 8, 0, 224});
  all[H1] = canonical_codes({0, 0, 5, 2, 2, 4, 5, 4, 4, 8, 2, 220});
  all[H2] = canonical_codes({0, 0, 0, 8, 8, 8, 9, 0, 0, 0, 0, 224});
  all[H3] = canonical_codes({0, 0, 0, 0, 4, 40, 16, 16, 4, 0, 47, 130});
  all[H4] = canonical_codes({0, 0, 0, 0, 2, 5, 46, 64, 116, 24, 0, 0});
  all[H5] = canonical_codes({0, 0, 0, 0, 0, 2, 14, 202, 33, 6, 0, 0});
  all[H6] = canonical_codes({0, 0, 0, 0, 0, 0, 0, 255, 2, 0, 0, 0});
  return all;
}

inline const std::vector<Code>& codes(CodeSet set) {
  static const std::array<std::vector<Code>, CODE_SET_COUNT> all = build_all_codes();
  return all[static_cast<std::size_t>(set)];
}

struct Match {
  unsigned symbol;
  unsigned length;
};

// The one code of `set` that the 16 bits `next` begin with.
inline Match find_code(CodeSet set, uint16_t next) {
  const std::vector<Code>& list = codes(set);
  for (unsigned symbol = 0; symbol < list.size(); ++symbol) {
    const Code& c = list[symbol];
    if ((unsigned{next} >> (16 - c.length)) == c.bits) return Match{symbol, c.length};
  }
  throw std::logic_error("reference: incomplete code set");
}

// ---------------------------------------------------------------------------
// Weighted rank lists

inline void renormalise(uint16_t* list, uint8_t* places) {
  for (unsigned rank = 0; rank < 256; ++rank) {
    const unsigned weight = 7 - rank / 32;
    list[rank] = static_cast<uint16_t>((list[rank] & 0xFF00) | weight);
  }
  std::memset(places, 0, 256);
  for (unsigned weight = 0; weight <= 6; ++weight) places[weight] = static_cast<uint8_t>(32 * (7 - weight));
}

inline unsigned promote(uint16_t* list, uint8_t* places, unsigned rank, unsigned ceiling) {
  for (;;) {
    const uint16_t entry = list[rank];
    const unsigned weight = entry & 0xFF;
    const unsigned first_of_weight = places[weight];
    places[weight] = static_cast<uint8_t>((first_of_weight + 1) % 256);
    if (weight >= ceiling) {
      renormalise(list, places);
      continue;
    }
    list[rank] = list[first_of_weight];
    list[first_of_weight] = static_cast<uint16_t>(entry + 1);
    return entry >> 8;
  }
}

inline void fresh_state(DecoderState& s) {
  std::memset(&s, 0, sizeof s);
  s.literal_rank_avg = 0x3500;
  s.length_bonus_distance = 0x2001;
  s.long_match_weight = 128;
  s.literal_weight = 128;
  for (unsigned i = 0; i < 256; ++i) {
    s.literal_ranks[i] = static_cast<uint16_t>(i << 8);
    s.distance_ranks[i] = static_cast<uint16_t>(i << 8);
    s.flag_ranks[i] = static_cast<uint16_t>(((256 - i) % 256) << 8);
    s.short_distance_list[i] = static_cast<uint8_t>(i);
  }
  std::memset(s.literal_places, 0, 256);
  std::memset(s.distance_places, 0, 256);
  std::memset(s.flag_places, 0, 256);
  renormalise(s.distance_ranks, s.distance_places);
}

// The names of the fields in which two states differ, each after a space;
// empty when they agree.  Field by field, since padding bytes carry nothing.
inline std::string state_differences(const DecoderState& a, const DecoderState& b) {
  std::string diff;
#define DEZEK_COMPARE(field) \
  if (std::memcmp(&a.field, &b.field, sizeof a.field) != 0) diff += " " #field;
  DEZEK_COMPARE(literal_ranks)
  DEZEK_COMPARE(literal_places)
  DEZEK_COMPARE(short_distance_list)
  DEZEK_COMPARE(distance_ranks)
  DEZEK_COMPARE(distance_places)
  DEZEK_COMPARE(flag_ranks)
  DEZEK_COMPARE(flag_places)
  DEZEK_COMPARE(literal_rank_avg)
  DEZEK_COMPARE(distance_rank_avg)
  DEZEK_COMPARE(short_length_avg)
  DEZEK_COMPARE(long_length_avg)
  DEZEK_COMPARE(long_match_bias)
  DEZEK_COMPARE(literal_run_count)
  DEZEK_COMPARE(literal_mode)
  DEZEK_COMPARE(literal_weight)
  DEZEK_COMPARE(long_match_weight)
  DEZEK_COMPARE(length_bonus_distance)
  DEZEK_COMPARE(short_table_select)
  DEZEK_COMPARE(flushed_pos)
  DEZEK_COMPARE(last_distance)
  DEZEK_COMPARE(last_length)
  DEZEK_COMPARE(old_distances)
  DEZEK_COMPARE(old_distance_next)
#undef DEZEK_COMPARE
  return diff;
}

// ---------------------------------------------------------------------------
// The decoder

// How often each path was taken, so that a test can show that its streams
// reach all of them.
struct Trace {
  uint64_t literal_set[CODE_SET_COUNT] = {};      // set a literal rank came from
  uint64_t distance_set[CODE_SET_COUNT] = {};     // set a long-match distance rank came from
  uint64_t long_length_set[CODE_SET_COUNT] = {};  // H0, H1, U8 (the table form)
  uint64_t long_length_plain = 0;
  uint64_t short_set[CODE_SET_COUNT] = {};
  uint64_t short_code[15] = {};
  uint64_t short_toggle = 0;
  uint64_t repeat_bit_one = 0;
  uint64_t repeat_bit_zero = 0;
  uint64_t literal_mode_entered = 0;
  uint64_t literal_mode_rank_255 = 0;  // symbol 256, only readable in literal mode
  uint64_t escape_end = 0;
  uint64_t escape_match = 0;
  uint64_t symbol_256_as_0 = 0;  // the lookup-table quirk outside literal mode
  uint64_t renormalised_literal = 0;
  uint64_t renormalised_distance = 0;
  uint64_t renormalised_flag = 0;
  uint64_t bias_above_176 = 0;
  uint64_t bonus_far = 0;  // length_bonus_distance set to 0x7F00
  uint64_t literal_weight_overflow = 0;
  uint64_t long_weight_overflow = 0;
  uint64_t flush_wrapped = 0;  // a flush in two calls
  uint64_t refills = 0;
  uint64_t result_ok = 0;
  uint64_t result_overrun = 0;
  uint64_t result_failed = 0;
};

struct Decoder {
  DecoderState state{};
  std::array<uint8_t, 65536> window{};
  // The 8192-byte input block and its 16 spare bytes, which a fill never
  // reaches; bytes a short read leaves alone keep what they held, across
  // files too, as in the work area.
  std::array<uint8_t, 8192 + 16> input{};

  // Per-file variables.
  unsigned bit_pos = 0;
  unsigned in_pos = 0;
  unsigned flag_byte = 0;
  int flag_bits_left = 0;
  unsigned short_repeat_state = 0;
  uint16_t window_pos = 0;
  int64_t dest_remaining = 0;
  // Leading bytes of `input` that are genuine packed data: bytes delivered
  // by the reads, in stream order, with no stale byte before them.
  unsigned input_valid = 0;

  const ReadCallback* read = nullptr;
  const WriteCallback* write = nullptr;
  Trace trace;

  // -- bit input --

  uint16_t peek() const {
    const uint32_t three = (uint32_t{input.at(in_pos)} << 16) | (uint32_t{input.at(in_pos + 1)} << 8) |
                           uint32_t{input.at(in_pos + 2)};
    return static_cast<uint16_t>((three >> (8 - bit_pos)) & 0xFFFF);
  }
  void skip(unsigned n) {
    bit_pos += n;
    in_pos += bit_pos / 8;
    bit_pos %= 8;
  }
  unsigned take_bits(unsigned n) {
    const unsigned value = unsigned{peek()} >> (16 - n);
    skip(n);
    return value;
  }
  bool overrun() const { return uint64_t{in_pos} * 8 + bit_pos > uint64_t{input_valid} * 8; }

  int refill(bool first) {
    ++trace.refills;
    unsigned keep = 0;
    unsigned kept_valid = 0;
    if (!first) {
      keep = 8192 - in_pos;
      kept_valid = input_valid > in_pos ? input_valid - in_pos : 0;
      for (unsigned i = 0; i < keep; ++i) input[i] = input[in_pos + i];
    }
    const auto count = static_cast<uint16_t>(8192 - keep);
    const int got = (*read)(input.data() + keep, count);
    in_pos = 0;
    // Only -1 is a failure; any other result outside 0..count delivers
    // nothing or at most what was asked for.
    unsigned delivered = 0;
    if (got > 0) delivered = static_cast<unsigned>(got) > count ? count : static_cast<unsigned>(got);
    // New bytes continue the stream only when every kept byte did.
    input_valid = kept_valid == keep ? keep + delivered : kept_valid;
    for (unsigned i = input_valid; i < input.size(); ++i) input[i] = 0;
    return got == -1 ? -1 : 0;
  }

  // A code read the way the lookup tables give it: the table byte holds the
  // symbol modulo 256, so in the 257-symbol sets symbol 256 comes back as 0
  // and advances by the length of symbol 0.
  unsigned read_code(CodeSet set) {
    Match m = find_code(set, peek());
    if (m.symbol == 256) {
      ++trace.symbol_256_as_0;
      m.symbol = 0;
      m.length = codes(set)[0].length;
    }
    skip(m.length);
    return m.symbol;
  }

  // -- window output --

  void copy_match(unsigned distance, unsigned length) {
    dest_remaining -= length;
    auto from = static_cast<uint16_t>(window_pos - distance);
    for (unsigned i = 0; i < length; ++i) {
      window[window_pos] = window[from];
      window_pos = static_cast<uint16_t>(window_pos + 1);
      from = static_cast<uint16_t>(from + 1);
    }
  }

  void put_byte(unsigned byte) {
    window[window_pos] = static_cast<uint8_t>(byte);
    window_pos = static_cast<uint16_t>(window_pos + 1);
    dest_remaining -= 1;
  }

  int flush() {
    const unsigned from = state.flushed_pos;
    const unsigned to = window_pos;
    if (to < from) {
      ++trace.flush_wrapped;
      if ((*write)(window.data() + from, static_cast<uint16_t>(65536 - from)) == -1) return -1;
      if ((*write)(window.data(), static_cast<uint16_t>(to)) == -1) return -1;
    } else {
      if ((*write)(window.data() + from, static_cast<uint16_t>(to - from)) == -1) return -1;
    }
    state.flushed_pos = window_pos;
    return 0;
  }

  // -- flag bits --

  void read_flag_byte() {
    const unsigned rank = read_code(H4);
    if (at_ceiling(state.flag_ranks, rank, 255)) ++trace.renormalised_flag;
    flag_byte = promote(state.flag_ranks, state.flag_places, rank, 255);
  }

  unsigned take_flag_bit() {
    flag_bits_left -= 1;
    if (flag_bits_left < 0) {
      read_flag_byte();
      flag_bits_left = 7;
    }
    const unsigned bit = (flag_byte >> 7) & 1;
    flag_byte = (flag_byte << 1) & 0xFF;
    return bit;
  }

  // -- shared pieces of the token decoders --

  void add_to_history(unsigned distance) {
    state.old_distances[state.old_distance_next] = static_cast<uint16_t>(distance);
    state.old_distance_next = static_cast<uint16_t>((state.old_distance_next + 1) % 4);
  }

  static uint16_t decay(unsigned average, unsigned value, unsigned divisor) {
    const unsigned v = (average + value) % 65536;
    return static_cast<uint16_t>(v - v / divisor);
  }

  // Counts a renormalisation by the weight ceiling test that promote makes.
  static bool at_ceiling(const uint16_t* list, unsigned rank, unsigned ceiling) {
    return (list[rank] & 0xFFu) >= ceiling;
  }

  // -- literals --

  void decode_literal() {
    const uint16_t avg = state.literal_rank_avg;
    const CodeSet set = avg >= 0x7600   ? H6
                        : avg >= 0x5E00 ? H5
                        : avg >= 0x3600 ? H4
                        : avg >= 0x0E00 ? H3
                                        : H2;
    unsigned rank = 0;
    if (state.literal_mode != 0) {
      // Comparing codes tells symbol 256 (all one bits) from symbol 0 (a run
      // of zero bits) directly.
      const Match m = find_code(set, peek());
      skip(m.length);
      if (m.symbol == 0) {
        escape();
        return;
      }
      if (m.symbol == 256) ++trace.literal_mode_rank_255;
      rank = m.symbol - 1;
    } else {
      rank = read_code(set);
      const unsigned k = state.literal_run_count;
      state.literal_run_count = static_cast<uint8_t>((k + 1) % 256);
      if (k >= 16 && flag_bits_left == 0) {
        state.literal_mode = 1;
        ++trace.literal_mode_entered;
      }
    }
    ++trace.literal_set[set];
    state.literal_rank_avg = decay(state.literal_rank_avg, rank, 256);
    state.literal_weight = static_cast<uint16_t>(state.literal_weight + 16);
    if (state.literal_weight >= 256) {
      ++trace.literal_weight_overflow;
      state.literal_weight = 144;
      state.long_match_weight = static_cast<uint16_t>(state.long_match_weight / 2);
    }
    put_byte(state.literal_ranks[rank] >> 8);
    if (at_ceiling(state.literal_ranks, rank, 161)) ++trace.renormalised_literal;
    promote(state.literal_ranks, state.literal_places, rank, 161);
  }

  void escape() {
    if (take_bits(1) == 1) {
      ++trace.escape_end;
      state.literal_mode = 0;
      state.literal_run_count = 0;
      return;
    }
    ++trace.escape_match;
    const unsigned length = take_bits(1) == 0 ? 3 : 4;
    const unsigned high = read_code(H4);
    const unsigned low = take_bits(5);
    copy_match(high * 32 + low, length);
  }

  // -- short matches --

  void decode_short_match() {
    state.literal_run_count = 0;
    if (short_repeat_state == 2) {
      if (take_bits(1) == 1) {
        ++trace.repeat_bit_one;
        copy_match(state.last_distance, state.last_length);
        return;
      }
      ++trace.repeat_bit_zero;
      short_repeat_state = 0;
    }
    const bool high = state.short_length_avg >= 37;
    const CodeSet set = state.short_table_select == 0 ? (high ? S1 : S0) : (high ? S3 : S2);
    ++trace.short_set[set];
    const unsigned k = read_code(set);
    ++trace.short_code[k];
    if (k <= 8) {
      short_repeat_state = 0;
      state.short_length_avg = decay(state.short_length_avg, k, 16);
      const unsigned p = read_code(H4);
      const unsigned x = state.short_distance_list[p];
      if (p > 0) {
        state.short_distance_list[p] = state.short_distance_list[p - 1];
        state.short_distance_list[p - 1] = static_cast<uint8_t>(x);
      }
      const unsigned distance = x + 1;
      const unsigned length = k + 2;
      add_to_history(distance);
      state.last_length = static_cast<uint16_t>(length);
      state.last_distance = static_cast<uint16_t>(distance);
      copy_match(distance, length);
    } else if (k == 9) {
      short_repeat_state += 1;
      copy_match(state.last_distance, state.last_length);
    } else if (k == 14) {
      short_repeat_state = 0;
      const unsigned length = read_code(H1) + 5;
      const unsigned distance = 32768 + take_bits(15);
      state.last_length = static_cast<uint16_t>(length);
      state.last_distance = static_cast<uint16_t>(distance);
      copy_match(distance, length);
    } else {  // 10 to 13
      const unsigned distance = state.old_distances[(state.old_distance_next + 4 - (k - 9)) % 4];
      short_repeat_state = 0;
      const unsigned h = read_code(H0);
      if (k == 10 && h == 255) {
        ++trace.short_toggle;
        state.short_table_select = state.short_table_select == 0 ? 1 : 0;
        return;
      }
      unsigned length = h + 2;
      if (distance > 256) length += 1;
      if (distance > state.length_bonus_distance) length += 1;
      add_to_history(distance);
      state.last_length = static_cast<uint16_t>(length);
      state.last_distance = static_cast<uint16_t>(distance);
      copy_match(distance, length);
    }
  }

  // -- long matches --

  void decode_long_match() {
    state.long_match_weight = static_cast<uint16_t>(state.long_match_weight + 16);
    if (state.long_match_weight >= 256) {
      ++trace.long_weight_overflow;
      state.long_match_weight = 144;
      state.literal_weight = static_cast<uint16_t>(state.literal_weight / 2);
    }
    state.literal_run_count = 0;

    const unsigned a = state.long_length_avg;
    unsigned n = 0;
    if (a >= 122) {
      ++trace.long_length_set[H1];
      n = read_code(H1);
    } else if (a >= 64) {
      ++trace.long_length_set[H0];
      n = read_code(H0);
    } else {
      const uint16_t p = peek();
      if (p < 0x100) {
        ++trace.long_length_plain;
        n = p & 0xFF;
        skip(16);
      } else {
        ++trace.long_length_set[U8];
        n = read_code(U8);
      }
    }
    state.long_length_avg = decay(a, n, 32);

    const unsigned r = state.distance_rank_avg;
    const CodeSet set = r >= 0x2900 ? H4 : r >= 0x0700 ? H3 : H2;
    ++trace.distance_set[set];
    const unsigned s = read_code(set);
    state.distance_rank_avg = decay(r, s, 256);
    if (at_ceiling(state.distance_ranks, s, 255)) ++trace.renormalised_distance;
    const unsigned high = promote(state.distance_ranks, state.distance_places, s, 255);
    const unsigned low = take_bits(7);
    const unsigned distance = high * 128 + low;

    const unsigned bias = state.long_match_bias;
    const unsigned bonus_from = state.length_bonus_distance;
    if (n == 1 || n == 4) {
      // unchanged
    } else if (n == 0 && distance <= bonus_from) {
      const unsigned v = bias + 1;
      state.long_match_bias = static_cast<uint16_t>(v - v / 256);
    } else if (bias > 0) {
      state.long_match_bias = static_cast<uint16_t>(bias - 1);
    }

    unsigned length = n + 3;
    if (distance >= bonus_from) length += 1;
    if (distance <= 256) length += 8;

    if (bias > 176) ++trace.bias_above_176;
    if (bias > 176 || (state.literal_rank_avg >= 0x2A00 && a < 64)) {
      ++trace.bonus_far;
      state.length_bonus_distance = 0x7F00;
    } else {
      state.length_bonus_distance = 0x2001;
    }

    add_to_history(distance);
    state.last_distance = static_cast<uint16_t>(distance);
    state.last_length = static_cast<uint16_t>(length);
    copy_match(distance, length);
  }

  // -- the entry --

  int decompress(uint32_t unpacked_size, const ReadCallback& read_cb, const WriteCallback& write_cb,
                 bool continue_solid) {
    const int result = run(unpacked_size, read_cb, write_cb, continue_solid);
    if (result == DECODE_OK) ++trace.result_ok;
    if (result == DECODE_OVERRUN) ++trace.result_overrun;
    if (result == DECODE_FAILED) ++trace.result_failed;
    return result;
  }

  int run(uint32_t unpacked_size, const ReadCallback& read_cb, const WriteCallback& write_cb,
          bool continue_solid) {
    read = &read_cb;
    write = &write_cb;
    if (!continue_solid) {
      fresh_state(state);
      window.fill(0);
      window_pos = 0;
    } else {
      window_pos = state.flushed_pos;
    }
    state.literal_mode = 0;
    bit_pos = 0;
    in_pos = 0;
    flag_byte = 0;
    flag_bits_left = 0;
    short_repeat_state = 0;
    input_valid = 0;

    dest_remaining = int64_t{unpacked_size} - 1;
    if (dest_remaining < 0) return DECODE_OK;
    if (refill(true) == -1) return DECODE_FAILED;
    read_flag_byte();
    flag_bits_left = 8;

    while (dest_remaining >= 0) {
      // What was decoded before the stream ran out is still handed over, so
      // that the caller's check sees it and a continuation starts behind it.
      if (overrun()) return flush() == -1 ? DECODE_FAILED : DECODE_OVERRUN;
      if (in_pos >= 8180 && refill(false) == -1) return DECODE_FAILED;
      const unsigned free_bytes = static_cast<uint16_t>(state.flushed_pos - window_pos);
      if (free_bytes < 272 && window_pos != state.flushed_pos && flush() == -1) return DECODE_FAILED;

      if (state.literal_mode != 0) {
        decode_literal();
        continue;
      }
      const bool long_leads = state.long_match_weight > state.literal_weight;
      if (take_flag_bit() == 1) {
        if (long_leads) {
          decode_long_match();
        } else {
          decode_literal();
        }
      } else if (take_flag_bit() == 1) {
        if (long_leads) {
          decode_literal();
        } else {
          decode_long_match();
        }
      } else {
        decode_short_match();
      }
    }
    if (flush() == -1) return DECODE_FAILED;
    return DECODE_OK;
  }
};

}  // namespace dezek::reference
