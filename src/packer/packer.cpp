#include "packer/packer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "packer/match_finder.h"
#include "packer/real_policy.h"
#include "packer/token_choice.h"
#include "packer/token_writer.h"
#include "packer/varied_policy.h"

namespace dezek {

PackStats& PackStats::operator+=(const PackStats& other) {
  // PackStats is nothing but uint64_t counters; add them field by field
  // without listing the fields a second time.
  static_assert(sizeof(PackStats) % sizeof(uint64_t) == 0);
  constexpr std::size_t count = sizeof(PackStats) / sizeof(uint64_t);
  uint64_t mine[count];
  uint64_t theirs[count];
  std::memcpy(mine, this, sizeof mine);
  std::memcpy(theirs, &other, sizeof theirs);
  for (std::size_t i = 0; i < count; ++i) mine[i] += theirs[i];
  std::memcpy(this, mine, sizeof mine);
  return *this;
}

PackerState::PackerState() : window(65536, 0) { reset_decoder_state(model); }

using packing::MatchFinder;
using packing::MAX_TOKEN_LENGTH;
using packing::Scan;
using packing::TokenWriter;
using packing::WINDOW_BYTES;

PackOptions options_for_level(int level) {
  // Levels 8 and 9 plan their parse; below that, one step of lazy
  // evaluation (a lazy_limit of 0 takes the first match worth taking).
  struct Effort {
    unsigned max_chain;
    unsigned nice_length;
    unsigned lazy_limit;
    bool planned;
  };
  static constexpr Effort efforts[] = {
      {4, 16, 0, false},
      {8, 24, 4, false},
      {12, 32, 8, false},
      {16, 48, 16, false},
      {24, 64, 32, false},
      {48, 128, 64, false},
      {96, 192, 128, false},
      {16, 64, MAX_TOKEN_LENGTH, true},
      {64, 128, MAX_TOKEN_LENGTH, true},
  };
  const Effort& effort = efforts[std::clamp(level, 1, 9) - 1];
  PackOptions options;
  options.max_chain = effort.max_chain;
  options.nice_length = effort.nice_length;
  options.lazy_limit = effort.lazy_limit;
  options.planned = effort.planned;
  return options;
}

std::vector<uint8_t> pack(PackerState& state, std::span<const uint8_t> data, const PackOptions& options,
                          bool continue_solid, PackStats* stats) {
  PackStats scratch;
  PackStats& counts = stats != nullptr ? *stats : scratch;
  DecoderState& model = state.model;

  // The same start the decoder makes.
  if (!continue_solid) {
    reset_decoder_state(model);
    std::fill(state.window.begin(), state.window.end(), uint8_t{0});
  }
  model.literal_mode = 0;
  const uint16_t start_pos = model.flushed_pos;
  if (data.empty()) return {};
  if (data.size() > MAX_PACK_INPUT) {
    std::fprintf(stderr, "packer: %zu bytes are more than one file can hold\n", data.size());
    std::abort();
  }

  // Memory kept for the next call; a buffer for a large file is not kept.
  thread_local packing::MatchTables tables;
  thread_local uint64_t serials = 0;
  thread_local std::vector<uint8_t> kept_buffer;
  constexpr std::size_t KEPT_BUFFER_LIMIT = std::size_t{16} << 20;
  std::vector<uint8_t> own_buffer;
  std::vector<uint8_t>& buffer = WINDOW_BYTES + data.size() <= KEPT_BUFFER_LIMIT ? kept_buffer : own_buffer;
  buffer.resize(WINDOW_BYTES + data.size());
  // The window from its oldest byte on, which is the one the next byte overwrites.
  const std::size_t older_part = WINDOW_BYTES - start_pos;
  std::copy_n(state.window.begin() + start_pos, older_part, buffer.begin());
  std::copy_n(state.window.begin(), start_pos, buffer.begin() + static_cast<std::ptrdiff_t>(older_part));
  std::copy(data.begin(), data.end(), buffer.begin() + WINDOW_BYTES);

  // A fresh window is all zeros: its last stretch gives every match that
  // the rest of it would.  A continued one was entered by the call that
  // left this state, if the tables have served nothing else since.
  const bool tables_continue = continue_solid && state.serial != 0 && state.serial == tables.stream;
  MatchFinder finder(buffer, WINDOW_BYTES, continue_solid ? 0 : WINDOW_BYTES - 2 * MAX_TOKEN_LENGTH,
                     tables_continue, tables);
  TokenWriter writer(model, start_pos, counts);
  // Compressed data is rarely longer than the input by more than an eighth.
  writer.reserve_output(data.size() + data.size() / 8 + 64);
  const Scan scan{finder, writer, buffer.size()};
  if (options.mode == PackMode::varied) {
    packing::run_varied_policy(scan, options.seed, WINDOW_BYTES);
  } else {
    packing::run_real_policy(scan, options, WINDOW_BYTES);
  }
  std::vector<uint8_t> packed = writer.finish();
  finder.insert_before(buffer.size());
  state.serial = tables.stream = ++serials;

  const auto end_pos = static_cast<uint16_t>(start_pos + data.size());
  if (writer.window_pos() != end_pos) {
    std::fprintf(stderr, "packer: tokens wrote past the end of the file\n");
    std::abort();
  }
  const auto tail = buffer.end() - static_cast<std::ptrdiff_t>(WINDOW_BYTES);
  const std::size_t to_end = WINDOW_BYTES - end_pos;
  std::copy_n(tail, to_end, state.window.begin() + end_pos);
  std::copy_n(tail + static_cast<std::ptrdiff_t>(to_end), end_pos, state.window.begin());
  model.flushed_pos = end_pos;
  return packed;
}

}  // namespace dezek
