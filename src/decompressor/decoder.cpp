/*
 * Readies a Decoder for one file and afterwards records its window use. Attaching comes first,
 * because start_file reaches the state and window through the stored pointers. The recorded extent
 * bounds what the next fresh start clears.
 */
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
    // Never more than the window, whatever the region held before.
    const uint32_t used = state.window_used < WINDOW_SIZE ? state.window_used : uint32_t{WINDOW_SIZE};
    // Zeroes window_used too, hence the copy taken above.
    reset_decoder_state(state);
    std::memset(d.window, 0, used);
    d.window_pos = 0;
  }
  // A continued file keeps the rest of the state, so this needs its own reset.
  state.literal_mode = 0;
  d.bit_buffer = 0;
  d.bit_count = 0;
  d.in_pos = 0;
  d.input_valid = 0;
  d.flag_byte = 0;
  d.flag_bits_left = 0;
  d.short_repeat_state = 0;
}

void note_window_use(Decoder& d, uint16_t start_pos, uint32_t unpacked_size) {
  // dest_remaining counts down by every byte written, past the end too.
  const int64_t written = int64_t{unpacked_size} - 1 - d.dest_remaining;
  // Not wrapped: 100 bytes from 65500 end at 65600, which marks the whole window used.
  const int64_t end = start_pos + written;
  uint32_t& used = d.state->window_used;
  if (end >= int64_t{WINDOW_SIZE}) {
    used = WINDOW_SIZE;
  } else if (end > int64_t{used}) {
    used = static_cast<uint32_t>(end);
  }
}

}  // namespace dezek
