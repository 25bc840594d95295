// Encoder for the unpack-15 bit stream.
//
// pack() turns one file's bytes into packed data that decompress_file turns
// back into exactly those bytes.  The stream has no side channel: every code
// the decoder reads is chosen by adaptive state (rank lists, decaying
// averages, weights, a short-table flag, literal mode) that the decoder
// updates as it goes.  The encoder therefore carries an exact copy of that
// state, the DecoderState the decoder will hold, and after every token runs
// the same updates the decoder runs, in the same order.  A token is only
// ever chosen from those that are legal in the modelled state.
//
// PackerState is the model between files.  A fresh start resets it the way
// the decoder resets itself; a continuation keeps it, so that the files of a
// solid archive are packed against the state and window the previous file
// left behind.
//
// Two token policies share the same model and bit writer:
//   real    an LZ77 parse over hash chains that prices every legal coding of
//           a match with the current code sets: lazily evaluated, token by
//           token, or (planned) a near-optimal parse of each stretch of
//           bytes as a whole (real_policy.h, planner.h).
//   varied  a seeded random walk over every legal token that reproduces the
//           data, with phases that steer the averages and weights so that
//           all code sets and token kinds occur.  Its output is often larger
//           than its input; it exists to exercise decoders.
//
// options_for_level maps compression levels 1 to 9 onto the real policy's
// effort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "decompressor/code_sets.h"
#include "decompressor/decoder_state.h"

namespace dezek {

enum class PackMode { real, varied };

struct PackOptions {
  PackMode mode = PackMode::real;
  // Seed of the varied policy; the same seed and input give the same output.
  uint64_t seed = 1;
  // Real mode's effort: hash-chain candidates examined per position; a
  // match of nice_length bytes ends the search; a match shorter than
  // lazy_limit is checked against the one a byte further on.
  unsigned max_chain = 48;
  unsigned nice_length = 128;
  unsigned lazy_limit = 32;
  // Real mode plans the parse of each stretch of bytes as a whole instead
  // of choosing token by token (slower, smaller).
  bool planned = false;
};

// The largest input pack() takes: positions in the window and the file
// together are 32-bit.
constexpr std::size_t MAX_PACK_INPUT = 0xFFFFFFFFu - 2 * 65536;

// The options of compression level 1 (fastest) to 9 (smallest); levels
// outside that range are taken as the nearest one.
PackOptions options_for_level(int level);

// What a pack() call used, added to whatever the record already holds, so
// that one record can sum a whole solid sequence.
struct PackStats {
  uint64_t codes[CODE_SET_COUNT] = {};  // codes written from each set, for any purpose

  uint64_t literals = 0;               // bytes written as literals, in and out of literal mode
  uint64_t literal_sets[5] = {};       // literals read with H2..H6
  uint64_t literal_flag_one_bit = 0;   // literal named by the one-bit flag code
  uint64_t literal_flag_two_bits = 0;  // literal named by 01
  uint64_t literal_mode_entries = 0;
  uint64_t literal_mode_literals = 0;
  uint64_t literal_mode_rank255 = 0;  // symbol 256 in literal mode
  uint64_t literal_mode_exits = 0;    // escape followed by 1
  uint64_t escape_matches = 0;        // escape followed by 0: a 3 or 4 byte match

  uint64_t short_codes[15] = {};  // short-match length codes 0..14 (code 10 without toggles)
  uint64_t short_sets[4] = {};    // length codes read with S0..S3
  uint64_t table_toggles = 0;     // code 10 with H0 symbol 255
  uint64_t repeat_bits_one = 0;   // repeat bit 1: the last match again
  uint64_t repeat_bits_zero = 0;

  uint64_t long_matches = 0;
  uint64_t long_flag_one_bit = 0;
  uint64_t long_flag_two_bits = 0;
  uint64_t long_length_u8 = 0;     // length symbol as a U8 code
  uint64_t long_length_plain = 0;  // eight 0 bits and the symbol
  uint64_t long_length_h0 = 0;
  uint64_t long_length_h1 = 0;
  uint64_t long_distance_sets[3] = {};  // distance ranks read with H2..H4
  uint64_t long_with_near_bonus = 0;    // length_bonus_distance 0x2001 on entry
  uint64_t long_with_far_bonus = 0;     // length_bonus_distance 0x7F00 on entry
  uint64_t far_bonus_by_bias = 0;       // 0x7F00 chosen because long_match_bias was above 176

  uint64_t renormalisations[3] = {};  // literal, distance and flag rank lists
  uint64_t flag_bytes = 0;
  uint64_t window_wraps = 0;  // matches whose source or target runs over position 65535

  PackStats& operator+=(const PackStats& other);
};

// The decoder's adaptive state and window as they will stand after the last
// packed file, ready for the next file of a solid archive.
struct PackerState {
  DecoderState model;
  std::vector<uint8_t> window;  // 65536 bytes
  // Which pack() call left this state, so that the next call on it can
  // tell whether the match finder's tables still describe its window.
  uint64_t serial = 0;

  // As after a fresh start on an empty file.
  PackerState();
};

// Packs `data` as one file.  With continue_solid the file continues the
// stream of the previous pack() on the same state, as decompress_file does
// with its continue_solid argument; otherwise both sides start afresh.
// An empty file yields no bytes (the decoder reads none).  `data` may hold
// at most MAX_PACK_INPUT bytes.
std::vector<uint8_t> pack(PackerState& state, std::span<const uint8_t> data, const PackOptions& options,
                          bool continue_solid, PackStats* stats = nullptr);

// Packs one file whose bytes come in pieces, so that a file of any size
// needs no more memory than the window, a lookahead and the piece at hand.
// The packed bytes come out as they are settled.  A file given whole to
// finish() packs exactly as pack() packs it; one fed in pieces may be
// parsed a little differently where the pieces meet, never wrongly.
//
// One stream at a time per thread: streams and pack() calls share the
// thread's match tables and buffer, and a stream must be finished (or
// dropped) on the thread that made it before another starts there.
class PackStream {
 public:
  PackStream(PackerState& state, const PackOptions& options, bool continue_solid, PackStats* stats = nullptr);
  ~PackStream();
  PackStream(const PackStream&) = delete;
  PackStream& operator=(const PackStream&) = delete;

  // Adds the next bytes of the file; packed bytes that are settled are
  // appended to `out`.
  void feed(std::span<const uint8_t> data, std::vector<uint8_t>& out);
  // Adds the last bytes (maybe none) and appends the rest of the packed
  // bytes to `out`.  At most MAX_PACK_INPUT bytes in all.
  void finish(std::span<const uint8_t> data, std::vector<uint8_t>& out);

  // Bytes taken so far.
  uint64_t size() const;

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};

}  // namespace dezek
