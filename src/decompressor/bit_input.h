// Bit input: the packed stream is read most significant bit first out of
// the InputBuffer through a 64-bit bit buffer.
//
// The buffer holds the next `bit_count` bits of the stream left-aligned, the
// first one in bit 63.  fill_bits tops it up to 56 bits or more with one
// unaligned eight-byte load, without a branch: it ORs in the bytes from
// in_pos shifted below the bits already there and counts only the whole
// bytes that fitted.  The bits below bit_count are the stream's next bits
// too, so ORing the same bytes in again on the next fill changes nothing.
// next_token_kind fills once per token, before the flag bits, and a whole
// token takes at most 48 bits (12 of flags: one bit, a flag byte code,
// another bit; then at most 36, a far short match), so a peek or skip never
// checks for an empty buffer.  The token decoders rely on that fill; tests
// that call them alone fill when they load their bits.
//
// The stream position is in_pos * 8 - bit_count bits.  The decoding loop
// refills the InputBuffer before a token once that position reaches byte
// REFILL_THRESHOLD, which leaves more than the longest token; a fill reads
// at most eight bytes past in_pos, which the InputBuffer's 16 spare bytes
// cover.
#pragma once

#include <cstdint>
#include <cstring>

#include "decompressor/decoder.h"

namespace dezek {

constexpr uint32_t REFILL_THRESHOLD = 8180;

[[gnu::always_inline]] inline uint64_t load_be64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return __builtin_bswap64(value);
}

// Makes sure the bit buffer holds at least 56 bits.
[[gnu::always_inline]] inline void fill_bits(Decoder& d) {
  d.bit_buffer |= load_be64(d.input + d.in_pos) >> d.bit_count;
  d.in_pos += (63 - d.bit_count) >> 3;
  d.bit_count |= 56;
}

// The next 16 bits, the first one in bit 15, without consuming them.
[[gnu::always_inline]] inline uint16_t peek_bits(const Decoder& d) {
  return static_cast<uint16_t>(d.bit_buffer >> 48);
}

// Consumes n bits, 0 to 16.
[[gnu::always_inline]] inline void skip_bits(Decoder& d, unsigned n) {
  d.bit_buffer <<= n;
  d.bit_count -= n;
}

// Consumes n bits, 1 to 16, and returns them as a number, first bit highest.
[[gnu::always_inline]] inline unsigned read_bits(Decoder& d, unsigned n) {
  const auto value = static_cast<unsigned>(d.bit_buffer >> (64 - n));
  skip_bits(d, n);
  return value;
}

// Reads one code of `set` and returns its symbol modulo 256, consuming the
// length of that byte's symbol.
[[gnu::always_inline]] inline unsigned read_code(Decoder& d, CodeSet set) {
  const uint16_t entry = code_entries(set)[peek_bits(d) >> (16 - prefix_width(set))];
  skip_bits(d, entry >> 8);
  return entry & 0xFF;
}

// Stream position: the bits consumed from the start of the InputBuffer.
[[gnu::always_inline]] inline uint32_t bit_position(const Decoder& d) { return d.in_pos * 8 - d.bit_count; }

// Moves the cursor to bit `position` of the InputBuffer and fills.
void set_bit_position(Decoder& d, uint32_t position);

// True once more bits have been consumed than the valid input bytes hold.
[[gnu::always_inline]] inline bool input_overrun(const Decoder& d) {
  return bit_position(d) > d.input_valid * 8;
}

// Fills the InputBuffer through the read callback: from empty when `first`,
// else keeping the unread tail from the byte of the current position on.
// The position moves to that byte's place, now the start of the buffer,
// keeping its bit within the byte.  Returns -1 when the callback failed,
// else 0.
int refill_input(Decoder& d, bool first);

}  // namespace dezek
