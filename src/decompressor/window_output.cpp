#include "decompressor/window_output.h"

namespace dezek {

int flush_window(Decoder& d) {
  DecoderState& state = *d.state;
  const WriteCallback& write = *d.write;
  const uint16_t from = state.flushed_pos;
  const uint16_t to = d.window_pos;
  if (to < from) {
    // from > 0 here, so the tail's count fits 16 bits; the second call is
    // made even when its count is 0.
    if (write(d.window + from, static_cast<uint16_t>(WINDOW_SIZE - from)) == -1) return -1;
    if (write(d.window, to) == -1) return -1;
  } else if (write(d.window + from, static_cast<uint16_t>(to - from)) == -1) {
    return -1;
  }
  state.flushed_pos = to;
  return 0;
}

}  // namespace dezek
