// Window output: decoded bytes go into the 64 KiB circular window, and the
// window is handed to the write callback in large blocks.
//
// Every window position is a 16-bit number, so source and target of a match
// wrap at 65536 on their own.  A match copies as if byte by byte: when the
// distance is shorter than the length, bytes just written are copied again,
// which is how runs are coded.
#pragma once

#include <cstdint>
#include <cstring>

#include "decompressor/decoder.h"

namespace dezek {

// The window is flushed before a token once fewer bytes than this are free,
// more than the longest token writes (266 bytes).
constexpr unsigned FLUSH_MARGIN = 272;

// Writes one literal byte.
[[gnu::always_inline]] inline void put_byte(Decoder& d, uint8_t byte) {
  d.window[d.window_pos] = byte;
  d.window_pos = static_cast<uint16_t>(d.window_pos + 1);
  d.dest_remaining -= 1;
}

// The fast form of a match copy, in chunks of N bytes, taken when neither
// range wraps and source and target are at least N bytes apart (either way
// round): then the chunks see exactly the bytes that a byte loop would.  A
// chunk never reads what the same chunk writes; a source behind the target
// reads only bytes already final, and one ahead of it (across the wrap
// point) only bytes not yet written.  The last chunk runs up to N - 1 bytes
// past the match.  Those positions still hold bytes from 64 KiB back, which
// a later match may yet copy, so they are saved first and put back after:
// two moves instead of a byte loop of unpredictable steps.  Returns false,
// copying nothing, when the copy does not qualify.
template <unsigned N>
[[gnu::always_inline]] inline bool copy_in_chunks(uint8_t* window, unsigned dst, unsigned src,
                                                  unsigned distance, unsigned length) {
  if (distance < N || distance > WINDOW_SIZE - N || dst + length + N > WINDOW_SIZE ||
      src + length + N > WINDOW_SIZE)
    return false;
  uint8_t beyond[N];
  std::memcpy(beyond, window + dst + length, N);
  for (unsigned i = 0; i < length; i += N) std::memcpy(window + dst + i, window + src + i, N);
  std::memcpy(window + dst + length, beyond, N);
  return true;
}

// Writes `length` bytes copied from `distance` bytes back.
[[gnu::always_inline]] inline void copy_match(Decoder& d, uint16_t distance, uint16_t length) {
  d.dest_remaining -= length;
  uint8_t* const window = d.window;
  const unsigned dst = d.window_pos;
  const unsigned src = (dst - distance) & 0xFFFF;
  d.window_pos = static_cast<uint16_t>(dst + length);

  if (distance == 0) return;  // every byte copied onto itself, wrapping or not

  if (copy_in_chunks<16>(window, dst, src, distance, length)) return;  // half the moves for long matches
  if (copy_in_chunks<8>(window, dst, src, distance, length)) return;
  if (distance == 1 && dst + length + 8 <= WINDOW_SIZE) {
    // A run of one byte, common in binary data: the byte broadcast to 8,
    // stored in chunks, with the same save and restore past the end.
    const uint64_t run = uint64_t{window[src]} * 0x0101010101010101u;
    uint64_t beyond;
    std::memcpy(&beyond, window + dst + length, 8);
    for (unsigned i = 0; i < length; i += 8) std::memcpy(window + dst + i, &run, 8);
    std::memcpy(window + dst + length, &beyond, 8);
    return;
  }
  for (unsigned i = 0; i < length; ++i) window[(dst + i) & 0xFFFF] = window[(src + i) & 0xFFFF];
}

// True when the bytes waiting for the write callback leave fewer than
// FLUSH_MARGIN positions free (window_pos == flushed_pos means none wait).
[[gnu::always_inline]] inline bool window_nearly_full(const Decoder& d) {
  const uint16_t flushed = d.state->flushed_pos;
  return ((flushed - d.window_pos) & 0xFFFF) < FLUSH_MARGIN && d.window_pos != flushed;
}

// Hands the bytes from flushed_pos up to window_pos to the write callback,
// in two calls when they run over the end of the window.  Returns -1, with
// flushed_pos unchanged, as soon as a call fails; else 0.
int flush_window(Decoder& d);

}  // namespace dezek
