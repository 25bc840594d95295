#include "decompressor/bit_input.h"

#include <cstring>

namespace dezek {

int refill_input(Decoder& d, bool first) {
  // The unread tail (at most 12 bytes, since the loop refills at 8180) moves
  // to the front and the read fills the bytes behind it.
  const unsigned keep = first ? 0 : INPUT_BUFFER_SIZE - d.in_pos;
  const auto count = static_cast<uint16_t>(INPUT_BUFFER_SIZE - keep);
  if (keep != 0) std::memmove(d.input, d.input + d.in_pos, keep);
  const uint32_t kept_valid = first ? 0 : (d.input_valid > d.in_pos ? d.input_valid - d.in_pos : 0);
  const int got = (*d.read)(d.input + keep, count);
  d.in_pos = 0;

  // A short read leaves the rest of the buffer as it was, and those stale
  // bytes are decoded like any others; only the count of valid bytes tells
  // them apart.  Bytes delivered behind stale ones (after an earlier short
  // read) do not continue the stream and are not counted.
  const uint32_t delivered =
      got < 0 ? 0 : (static_cast<unsigned>(got) > count ? count : static_cast<uint32_t>(got));
  d.input_valid = kept_valid == keep ? keep + delivered : kept_valid;
  return got == -1 ? -1 : 0;
}

}  // namespace dezek
