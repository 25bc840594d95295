// Bit input: the packed stream is read most significant bit first straight
// out of the InputBuffer, three bytes at a time.
//
// There is no bit buffer to keep topped up: a peek assembles the 24 bits at
// in_pos and shifts out the ones already consumed, and a skip only moves the
// cursor.  The decoding loop refills the buffer before a token once 12 or
// fewer bytes are left, which covers the longest token, so no stage checks
// for the end of the buffer.
#pragma once

#include <cstdint>

#include "decompressor/decoder.h"

namespace dezek {

constexpr uint16_t REFILL_THRESHOLD = 8180;

// The next 16 bits, the first one in bit 15, without consuming them.
inline uint16_t peek_bits(const Decoder& d) {
  const uint8_t* p = d.input + d.in_pos;
  const uint32_t bits = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
  return static_cast<uint16_t>(bits >> (8 - d.bit_pos));
}

// Consumes n bits, 0 to 16.
inline void skip_bits(Decoder& d, unsigned n) {
  const unsigned bits = d.bit_pos + n;
  d.in_pos = static_cast<uint16_t>(d.in_pos + (bits >> 3));
  d.bit_pos = bits & 7;
}

// Consumes n bits, 1 to 16, and returns them as a number, first bit highest.
inline unsigned read_bits(Decoder& d, unsigned n) {
  const unsigned value = static_cast<unsigned>(peek_bits(d) >> (16 - n));
  skip_bits(d, n);
  return value;
}

// Reads one code of `set` and returns its lookup-table byte (the symbol
// modulo 256), consuming the length of that byte's symbol.
inline unsigned read_code(Decoder& d, CodeSet set) {
  const CodeTable& table = d.codes[set];
  const unsigned symbol = table.lookup[peek_bits(d) >> table.shift];
  skip_bits(d, table.lengths[symbol]);
  return symbol;
}

// True once more bits have been consumed than the valid input bytes hold.
inline bool input_overrun(const Decoder& d) { return uint32_t{d.in_pos} * 8 + d.bit_pos > d.input_valid * 8; }

// Fills the InputBuffer through the read callback: from empty when `first`,
// else keeping the unread tail from in_pos on.  Sets in_pos to 0 and leaves
// bit_pos alone.  Returns -1 when the callback failed, else 0.
int refill_input(Decoder& d, bool first);

}  // namespace dezek
