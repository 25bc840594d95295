#include "packer/packer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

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
      // The default.  Its look one byte on searches a third of the chain
      // (real_policy.cpp), which pays for two more steps here.
      {26, 64, 32, false},
      {48, 128, 64, false},
      {96, 192, 128, false},
      {16, 64, MAX_TOKEN_LENGTH, true},
      // Level 9 searches chains four times as long as it once did and takes
      // every match whole up to the longest a token holds: 0.5 % smaller on
      // source trees and text for about twice the time (7 to 8 times gzip
      // -9's in all).
      {512, MAX_TOKEN_LENGTH, MAX_TOKEN_LENGTH, true},
  };
  const Effort& effort = efforts[std::clamp(level, 1, 9) - 1];
  PackOptions options;
  options.max_chain = effort.max_chain;
  options.nice_length = effort.nice_length;
  options.lazy_limit = effort.lazy_limit;
  options.planned = effort.planned;
  return options;
}

namespace {

// Memory kept from one file to the next on each thread.
struct ThreadMemory {
  packing::MatchTables tables;
  uint64_t serials = 0;
  std::vector<uint8_t> buffer;  // not kept beyond KEPT_BUFFER_LIMIT
};
constexpr std::size_t KEPT_BUFFER_LIMIT = std::size_t{16} << 20;

ThreadMemory& thread_memory() {
  thread_local ThreadMemory memory;
  return memory;
}

// A piece is scanned up to this many bytes short of what has been read, so
// that every token and every planned stretch still sees the bytes it would
// see in the whole file: a planned stretch and a token beyond it, with room
// to spare.
constexpr std::size_t LOOKAHEAD = 8192;
// A piece is scanned once this many bytes wait beyond the lookahead, so that
// small pieces are not scanned (and the buffer moved) for a few bytes each.
constexpr std::size_t SCAN_STEP = std::size_t{64} << 10;

}  // namespace

struct PackStream::Work {
  PackerState& state;
  PackOptions options;
  bool continue_solid;
  PackStats scratch;
  PackStats& counts;
  uint16_t start_pos;
  uint64_t taken = 0;

  ThreadMemory& memory = thread_memory();
  std::vector<uint8_t> own_buffer;
  std::vector<uint8_t>* buffer = nullptr;  // the window, then the bytes taken and not yet dropped
  std::size_t pos = WINDOW_BYTES;          // where the scan goes on
  std::optional<MatchFinder> finder;
  std::optional<TokenWriter> writer;
  packing::RealPolicyMemory policy;

  Work(PackerState& s, const PackOptions& o, bool c, PackStats* stats)
      : state(s), options(o), continue_solid(c), counts(stats != nullptr ? *stats : scratch) {
    DecoderState& model = state.model;
    // The same start the decoder makes.
    if (!continue_solid) {
      reset_decoder_state(model);
      std::fill(state.window.begin(), state.window.end(), uint8_t{0});
    }
    model.literal_mode = 0;
    start_pos = model.flushed_pos;
  }

  // Takes the first bytes: lays out the window and sets up the finder and
  // the writer.  `whole` when these are all the file's bytes.
  void start(std::span<const uint8_t> data, bool whole) {
    buffer = whole && WINDOW_BYTES + data.size() > KEPT_BUFFER_LIMIT ? &own_buffer : &memory.buffer;
    std::vector<uint8_t>& b = *buffer;
    b.resize(WINDOW_BYTES + data.size());
    // The window from its oldest byte on, which is the one the next byte overwrites.
    const std::size_t older_part = WINDOW_BYTES - start_pos;
    std::copy_n(state.window.begin() + start_pos, older_part, b.begin());
    std::copy_n(state.window.begin(), start_pos, b.begin() + static_cast<std::ptrdiff_t>(older_part));
    std::copy(data.begin(), data.end(), b.begin() + WINDOW_BYTES);

    // A fresh window is all zeros: its last stretch gives every match that
    // the rest of it would.  A continued one was entered by the call that
    // left this state, if the tables have served nothing else since.
    const bool tables_continue = continue_solid && state.serial != 0 && state.serial == memory.tables.stream;
    finder.emplace(b, WINDOW_BYTES, continue_solid ? 0 : WINDOW_BYTES - 2 * MAX_TOKEN_LENGTH, tables_continue,
                   memory.tables);
    writer.emplace(state.model, start_pos, counts);
    // Compressed data is rarely longer than the input by more than an eighth.
    if (whole) writer->reserve_output(data.size() + data.size() / 8 + 64);
  }

  void take(std::span<const uint8_t> data, bool whole) {
    if (data.empty()) return;
    if (!finder) {
      start(data, whole);
    } else {
      std::vector<uint8_t>& b = *buffer;
      b.insert(b.end(), data.begin(), data.end());
      finder->moved(b, 0);
    }
    taken += data.size();
  }

  void scan_to(std::size_t stop) {
    const Scan scan{*finder, *writer, buffer->size(), stop};
    if (options.mode == PackMode::varied) {
      pos = packing::run_varied_policy(scan, options.seed, pos);
    } else {
      pos = packing::run_real_policy(scan, options, pos, policy);
    }
  }

  // Scans what has a full lookahead behind it, then drops what lies more
  // than a window behind the scan.
  void scan_ahead() {
    if (!finder || buffer->size() < pos + LOOKAHEAD + SCAN_STEP) return;
    scan_to(buffer->size() - LOOKAHEAD);
    std::vector<uint8_t>& b = *buffer;
    const std::size_t dropped = pos - WINDOW_BYTES;
    b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(dropped));
    pos -= dropped;
    finder->moved(b, dropped);
  }

  void finish(std::vector<uint8_t>& out) {
    if (!finder) return;  // an empty file: the decoder reads nothing
    scan_to(buffer->size());
    std::vector<uint8_t> rest = writer->finish();
    if (out.empty()) {
      out = std::move(rest);
    } else {
      out.insert(out.end(), rest.begin(), rest.end());
    }
    std::vector<uint8_t>& b = *buffer;
    finder->insert_before(b.size());
    state.serial = memory.tables.stream = ++memory.serials;

    const auto end_pos = static_cast<uint16_t>(start_pos + taken);
    if (writer->window_pos() != end_pos) {
      std::fprintf(stderr, "packer: tokens wrote past the end of the file\n");
      std::abort();
    }
    const auto tail = b.end() - static_cast<std::ptrdiff_t>(WINDOW_BYTES);
    const std::size_t to_end = WINDOW_BYTES - end_pos;
    std::copy_n(tail, to_end, state.window.begin() + end_pos);
    std::copy_n(tail + static_cast<std::ptrdiff_t>(to_end), end_pos, state.window.begin());
    state.model.flushed_pos = end_pos;
  }
};

PackStream::PackStream(PackerState& state, const PackOptions& options, bool continue_solid, PackStats* stats)
    : work_(std::make_unique<Work>(state, options, continue_solid, stats)) {}

PackStream::~PackStream() = default;

uint64_t PackStream::size() const { return work_->taken; }

void PackStream::feed(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
  work_->take(data, false);
  work_->scan_ahead();
  if (work_->writer) work_->writer->take_output(out);
}

void PackStream::finish(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
  work_->take(data, work_->taken == 0);
  work_->finish(out);
}

std::vector<uint8_t> pack(PackerState& state, std::span<const uint8_t> data, const PackOptions& options,
                          bool continue_solid, PackStats* stats) {
  if (data.size() > MAX_PACK_INPUT) {
    std::fprintf(stderr, "packer: %zu bytes are more than one file can hold\n", data.size());
    std::abort();
  }
  std::vector<uint8_t> packed;
  PackStream(state, options, continue_solid, stats).finish(data, packed);
  return packed;
}

}  // namespace dezek
