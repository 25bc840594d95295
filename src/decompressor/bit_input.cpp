#include "decompressor/bit_input.h"

#include <cstring>

namespace dezek {

void set_bit_position(Decoder& d, uint32_t position) {
  d.in_pos = position / 8;
  d.bit_buffer = 0;
  d.bit_count = 0;
  fill_bits(d);
  skip_bits(d, position % 8);
}

int refill_input(Decoder& d, bool first) {
  // The unread tail (at most 12 bytes, since the loop refills at 8180) moves
  // to the front and the read fills the bytes behind it.
  const uint32_t position = first ? 0 : bit_position(d);
  const uint32_t byte = position / 8;
  const unsigned keep = first ? 0 : INPUT_BUFFER_SIZE - byte;
  const auto count = static_cast<uint16_t>(INPUT_BUFFER_SIZE - keep);
  if (keep != 0) std::memmove(d.input, d.input + byte, keep);
  const uint32_t kept_valid = first ? 0 : (d.input_valid > byte ? d.input_valid - byte : 0);
  const int got = (*d.read)(d.input + keep, count);

  // Bytes delivered behind stale ones (after an earlier short read) do not
  // continue the stream and are not counted.
  const uint32_t delivered =
      got < 0 ? 0 : (static_cast<unsigned>(got) > count ? count : static_cast<uint32_t>(got));
  d.input_valid = kept_valid == keep ? keep + delivered : kept_valid;
  // Past the packed data, a damaged stream's last token reads on into the
  // rest of the buffer (and the spare bytes behind it) before the decoder
  // sees that it has overrun.  Whatever was left there (another file's data,
  // on whichever thread decoded it) would decide that token's bytes, so the
  // rest reads as zeros: a file cut short comes out the same on every run.
  std::memset(d.input + d.input_valid, 0, INPUT_REGION_SIZE - d.input_valid);
  set_bit_position(d, position % 8);
  return got == -1 ? -1 : 0;
}

}  // namespace dezek
