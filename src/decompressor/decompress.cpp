/*
 * decompress.cpp - the unpack-15 decoder: entry point and decoding loop
 *
 * The format is LZ77 over a 64 KiB circular window.  Every token is a
 * literal, a short match or a long match, told apart by one or two flag
 * bits.  Nothing in the stream is a transmitted code: literal ranks, lengths,
 * distance ranks, flag bytes and short distances are all read through twelve
 * fixed prefix codes (code_sets.h).  What adapts is how values map to
 * symbols: literals, distance high parts and flag bytes are coded by their
 * rank in weight-ordered lists that move each used value up, and decaying
 * averages of recent ranks and lengths switch between code sets built for
 * good and for poor prediction.  All of that state is in DecoderState,
 * which a solid archive carries from file to file; the per-file cursor
 * lives in Decoder (decoder.h).
 *
 * Each token's decoder has its own header (literal_decoder.h,
 * short_match_decoder.h, long_match_decoder.h), on top of the bit input
 * (bit_input.h), the window output (window_output.h) and the flag bits
 * (flag_bits.h).  This file runs them: one pass of the loop per token.
 *
 * Why it is fast:
 *
 *   - Every code is one table access.  The prefix width of each set (8, 10
 *     or 12 bits) covers its longest code, so the next 16 input bits shifted
 *     right index a table of 16-bit entries that give the symbol and its
 *     code length together (code_sets.h).  There are no second-level
 *     tables, no bit-by-bit tree walks and no code-length checks, and the
 *     length is not a second, dependent load.
 *
 *   - The bits come from a 64-bit bit buffer, topped up without a branch by
 *     one unaligned eight-byte load per token, before its flag bits
 *     (bit_input.h).  No token takes more than 48 bits, fewer than the 56 a
 *     fill leaves, so nothing inside a token checks how many bits are left.
 *
 *   - The loop compares only two counters per token (bit position and bytes
 *     still due) against the nearest point where something is due: the end
 *     of the file, an overrun, an InputBuffer refill or a window flush.
 *
 *   - The window is the output buffer.  Bytes are decoded straight into it
 *     and handed to the write callback only when fewer than 272 positions
 *     are free (more than the longest token writes) or the file ends: about
 *     one callback per 64 KiB, and one per 8 KiB of input on the read side.
 *     Those two std::function calls are the only indirect calls.
 *
 *   - The token decoders are forced inline (a plain `inline` is only a
 *     hint, and at -O2 the compiler kept them out of line, which cost a
 *     third of the decoding time), so the whole loop compiles into one
 *     function with no call per token; only refill, flush and the rare
 *     renormalisation of a rank list are out of line.  The loop runs on a
 *     private copy of the Decoder that no pointer can reach, and the
 *     window and the adaptive state come in as restrict pointers, so the
 *     cursor stays in registers and the state is not read again after every
 *     decoded byte, although each is stored through a byte pointer (which
 *     may alias anything the compiler cannot rule out).
 *
 *   - Adapting is cheap.  A rank list keeps, for each weight, the first
 *     rank holding it, so promoting a value is one swap of two 16-bit
 *     entries (value and weight share an entry); the averages are an add,
 *     a shift and a subtract.
 *
 *   - Match copies that wrap neither source nor target and whose ends lie
 *     at least 16 (or 8) bytes apart go in 16-byte (or 8-byte) chunks,
 *     which see exactly the bytes a byte-by-byte copy would.  The last
 *     chunk may run past the match; the bytes there are saved before and
 *     put back after, which is cheaper than a byte tail.  Runs of one byte
 *     are stored 8 at a time the same way; only other close overlaps and
 *     copies across the wrap point go byte by byte.
 *
 *   - CRC-32 is libdeflate's, which folds with carry-less multiplication;
 *     a fresh start clears only the part of the window earlier files wrote,
 *     so a tree of small files does not pay 64 KiB of clearing for each.
 *
 * Decoding in steps (decode_step, for readers that pull bytes) is the same
 * loop, left after the flush of a full window and entered again later
 * without the start of a file; it is a second copy of the loop, so
 * whole-file decoding pays nothing for it.
 *
 * Damaged input: every bit pattern decodes to something, and past the end
 * of the packed data the InputBuffer keeps replaying stale bytes, some of
 * which may decode to tokens that write nothing.  So the loop counts the
 * valid bytes in the buffer and stops with DECODE_OVERRUN once the cursor
 * has passed them.  An intact stream never reads past its own packed data,
 * so this only cuts off damaged ones, and every token consumes at least one
 * bit: the work per file is bounded by its packed bits plus its unpacked
 * bytes.  The count of bytes still due is 64-bit, because the stored size is
 * an unsigned 32-bit number.
 */
#include "decompressor/decompress.h"

#include <algorithm>

#include "decompressor/bit_input.h"
#include "decompressor/decoder.h"
#include "decompressor/flag_bits.h"
#include "decompressor/literal_decoder.h"
#include "decompressor/long_match_decoder.h"
#include "decompressor/short_match_decoder.h"
#include "decompressor/window_output.h"

namespace dezek {

namespace {

// The loop proper.  `state` and `window` are the caller's own pointers,
// passed again as restrict parameters: the decoded bytes are stored through
// a byte pointer, which may alias anything, so without the promise every
// store to the window would force the adaptive state to be read again from
// memory.
//
// Compiled twice: once for whole files, once for steps (kStep), which may
// begin part way through a file and return after a flush.  One function
// with a run-time flag cost the whole-file loop 4% more instructions: the
// extra live value changed how the loop's registers were given out.
template <bool kStep>
int run_tokens(Decoder& caller, DecoderState* __restrict state, uint8_t* __restrict window, bool starting) {
  // A private copy for the hot loop (see the top of this file); the
  // out-of-line refill and flush get the caller's struct, synced around them.
  Decoder d = caller;
  d.state = state;
  d.window = window;
  const auto refill = [&] {
    caller = d;
    const int result = refill_input(caller, false);
    d = caller;
    return result;
  };
  const auto flush = [&] {
    caller = d;
    const int result = flush_window(caller);
    d = caller;
    return result;
  };

  if (!kStep || starting) {
    if (refill_input(caller, true) == -1) return DECODE_FAILED;
    d = caller;
    // Every file's packed data begins with a flag byte code.
    read_flag_byte(d);
    d.flag_bits_left = 8;
  }

  // Four things are due between tokens: the end of the file, an overrun,
  // an InputBuffer refill and a window flush.  Each is a threshold on one of
  // two counters, so the loop compares the bit position and the bytes still
  // due with the nearest thresholds only, and sorts out which one it was on
  // the rare pass that meets one.  The bytes waiting in the window are the
  // bytes decoded since the last flush (every write counts down
  // dest_remaining by exactly what it writes), so "fewer than FLUSH_MARGIN
  // positions free" is dest_remaining falling below its value at the last
  // flush less WINDOW_SIZE - FLUSH_MARGIN.
  const auto bit_limit = [&] { return std::min<uint32_t>(REFILL_THRESHOLD * 8, d.input_valid * 8 + 1); };
  const auto due_limit = [&] {
    const int64_t waiting = (d.window_pos - d.state->flushed_pos) & 0xFFFF;
    return std::max<int64_t>(0, d.dest_remaining + waiting - int64_t{WINDOW_SIZE - FLUSH_MARGIN});
  };
  uint32_t bits_until_check = bit_limit();
  int64_t due_until_check = due_limit();
  for (;;) {
    if (bit_position(d) >= bits_until_check || d.dest_remaining < due_until_check) [[unlikely]] {
      if (d.dest_remaining < 0) break;
      if (input_overrun(d)) return flush() == -1 ? DECODE_FAILED : DECODE_OVERRUN;
      if (bit_position(d) >= REFILL_THRESHOLD * 8 && refill() == -1) return DECODE_FAILED;
      if (window_nearly_full(d)) {
        if (flush() == -1) return DECODE_FAILED;
        if constexpr (kStep) {
          caller = d;
          return DECODE_MORE;
        }
      }
      bits_until_check = bit_limit();
      due_until_check = due_limit();
    }
    switch (next_token_kind(d)) {
      case TokenKind::LITERAL: decode_literal(d); break;
      case TokenKind::SHORT_MATCH: decode_short_match(d); break;
      case TokenKind::LONG_MATCH: decode_long_match(d); break;
    }
  }
  // Always, even when nothing waits (the callback then sees a count of 0).
  return flush() == -1 ? DECODE_FAILED : DECODE_OK;
}

}  // namespace

int decode_tokens(Decoder& d) { return run_tokens<false>(d, d.state, d.window, true); }

int decompress_file(WorkArea& area, uint32_t unpacked_size, const ReadCallback& read,
                    const WriteCallback& write, bool continue_solid) {
  Decoder d;
  attach_decoder(d, area, read, write);
  start_file(d, continue_solid);
  d.dest_remaining = int64_t{unpacked_size} - 1;
  if (d.dest_remaining < 0) return DECODE_OK;  // empty: no input read, nothing written
  const uint16_t start_pos = d.window_pos;
  const int result = decode_tokens(d);
  note_window_use(d, start_pos, unpacked_size);
  return result;
}

void begin_file_steps(FileSteps& steps, WorkArea& area, uint32_t unpacked_size, const ReadCallback& read,
                      const WriteCallback& write, bool continue_solid) {
  steps = FileSteps{};
  attach_decoder(steps.d, area, read, write);
  start_file(steps.d, continue_solid);
  steps.d.dest_remaining = int64_t{unpacked_size} - 1;
  steps.unpacked_size = unpacked_size;
  steps.start_pos = steps.d.window_pos;
  if (steps.d.dest_remaining < 0) steps.result = DECODE_OK;  // empty: no input read, nothing written
}

int decode_step(FileSteps& steps) {
  if (steps.result != DECODE_MORE) return steps.result;
  steps.result = run_tokens<true>(steps.d, steps.d.state, steps.d.window, !steps.started);
  steps.started = true;
  if (steps.result != DECODE_MORE) note_window_use(steps.d, steps.start_pos, steps.unpacked_size);
  return steps.result;
}

}  // namespace dezek
