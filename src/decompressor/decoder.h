// The decoder of one file: the work-area regions, the two callbacks and the
// per-file variables, in one struct that every stage of decoding works on.
//
// The adaptive state that outlives a file (rank lists, averages, match
// history, flushed_pos) stays in the work area's DecoderState; everything
// here is set up afresh for each file.  The stages live in their own headers:
// bit_input.h, window_output.h, flag_bits.h, literal_decoder.h,
// short_match_decoder.h and long_match_decoder.h.
#pragma once

#include <cstdint>

#include "decompressor/code_sets.h"
#include "decompressor/decoder_state.h"
#include "decompressor/decompress.h"
#include "decompressor/work_area.h"

namespace dezek {

struct Decoder {
  // Regions of the work area, recorded once per call.
  uint8_t* window = nullptr;
  DecoderState* state = nullptr;
  uint8_t* input = nullptr;
  const ReadCallback* read = nullptr;
  const WriteCallback* write = nullptr;

  // Input cursor (bit_input.h): the next bit_count bits of the stream,
  // left-aligned in bit_buffer, then the InputBuffer from in_pos on.
  // `input_valid` counts the leading InputBuffer bytes that hold packed
  // data; past them the buffer only replays stale bytes.
  uint64_t bit_buffer = 0;
  unsigned bit_count = 0;
  uint32_t in_pos = 0;
  uint32_t input_valid = 0;

  // Flag bits not yet used, the next one in bit 7.
  uint8_t flag_byte = 0;
  int flag_bits_left = 0;

  // Repeat codes (short-match code 9) since the last other short match.
  unsigned short_repeat_state = 0;

  // Next window position written; wraps at 16 bits.
  uint16_t window_pos = 0;

  // Unpacked bytes still due, less one: decoding runs while it is 0 or more.
  // Signed 64-bit, so a stored size of 2 GiB or more is not mistaken for an
  // empty file.
  int64_t dest_remaining = 0;
};

// One file decoded in steps, for a caller that pulls its bytes rather than
// having them pushed: each decode_step decodes until a window's worth has
// gone to the write callback (about 64 KiB) and returns DECODE_MORE, or
// ends the file and returns its DecodeResult (then again on every later
// call).  Between steps the callbacks, the work area and this record stay
// where they are, and nothing else may use the work area.
struct FileSteps {
  Decoder d;
  uint32_t unpacked_size = 0;
  uint16_t start_pos = 0;
  bool started = false;
  int result = DECODE_MORE;
};

// Sets up the steps of one file, as decompress_file would; decodes nothing.
void begin_file_steps(FileSteps& steps, WorkArea& area, uint32_t unpacked_size, const ReadCallback& read,
                      const WriteCallback& write, bool continue_solid);

int decode_step(FileSteps& steps);

// Records the regions of `area` and the callbacks; the callbacks must
// outlive the decoder's use.
void attach_decoder(Decoder& d, WorkArea& area, const ReadCallback& read, const WriteCallback& write);

// Start of a file: a fresh start (adaptive state reset, window zeroed as far
// as earlier files used it,
// window_pos 0) or a continuation (state and window kept, window_pos picks
// up at flushed_pos).  Either way the input cursor, the flag bits, the
// repeat state and literal mode start over.
void start_file(Decoder& d, bool continue_solid);

// Records, after a file, how far into the window its bytes went (see
// DecoderState::window_used); `start_pos` is where the file began.
void note_window_use(Decoder& d, uint16_t start_pos, uint32_t unpacked_size);

// The decoding loop, from the first refill to the final flush; `d` has been
// attached and started and dest_remaining set.  Returns a DecodeResult.
int decode_tokens(Decoder& d);

}  // namespace dezek
