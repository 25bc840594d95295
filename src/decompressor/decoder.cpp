#include "decompressor/decoder.h"

#include <cstring>

namespace dezek {

void attach_decoder(Decoder& d, WorkArea& area, const ReadCallback& read, const WriteCallback& write) {
  d.window = area.window;
  d.state = area.state;
  d.input = area.input;
  d.read = &read;
  d.write = &write;
}

void start_file(Decoder& d, bool continue_solid) {
  DecoderState& state = *d.state;
  if (continue_solid) {
    d.window_pos = state.flushed_pos;
  } else {
    reset_decoder_state(state);
    std::memset(d.window, 0, WINDOW_SIZE);
    d.window_pos = 0;
  }
  state.literal_mode = 0;
  d.bit_buffer = 0;
  d.bit_count = 0;
  d.in_pos = 0;
  d.input_valid = 0;
  d.flag_byte = 0;
  d.flag_bits_left = 0;
  d.short_repeat_state = 0;
}

}  // namespace dezek
