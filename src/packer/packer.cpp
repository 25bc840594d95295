#include "packer/packer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "packer/match_finder.h"
#include "packer/token_writer.h"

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

namespace {

using packing::effective_distance;
using packing::LengthRange;
using packing::MatchFinder;
using packing::TokenKind;
using packing::TokenWriter;

// The longest any token writes; a match is never searched beyond it.
constexpr unsigned MAX_TOKEN_LENGTH = 266;

// The decoder's window, laid out in front of the file (see MatchFinder).
constexpr std::size_t WINDOW_BYTES = 65536;

// Matches at least this long are taken without looking one byte further.
constexpr unsigned LAZY_LIMIT = 32;

// What one flag bit costs on average once the flag byte codes (5 to 10
// bits for eight flag bits) are shared out.
constexpr double FLAG_BIT_COST = 1.8;

struct Candidate {
  uint32_t distance;  // effective: 1 to 65536
  unsigned length;    // bytes it reproduces, capped at what is left and MAX_TOKEN_LENGTH
};

enum class Kind : uint8_t {
  literal,
  leave,
  toggle,
  repeat,
  repeat_by_code,
  near,
  ring,
  far,
  long_match,
  escape
};

struct Choice {
  Kind kind = Kind::literal;
  uint32_t distance = 0;  // effective
  unsigned length = 0;
  unsigned index = 0;  // short-list position or ring slot
};

// A match form usable for a candidate, with the lengths it can code there.
struct Form {
  Choice choice;
  unsigned min_length;
  unsigned max_length;
};

class CandidateList {
 public:
  void clear() { items_.clear(); }
  // Adds the candidate when it reproduces more than `shorter_than_this`
  // bytes (and at least 2); returns its length, 0 when it was not added.
  unsigned add(const MatchFinder& finder, std::size_t pos, uint32_t distance, unsigned limit,
               unsigned shorter_than_this = 1) {
    if (distance == 0 || distance > 65536) return 0;
    // The byte that would make it longer decides most candidates at once.
    if (shorter_than_this >= 2 && shorter_than_this < limit &&
        finder.at(pos + shorter_than_this) != finder.at(pos + shorter_than_this - distance)) {
      return 0;
    }
    for (const Candidate& c : items_) {
      if (c.distance == distance) return 0;
    }
    const unsigned length = finder.match_length(pos, distance, limit);
    if (length < 2 || length <= shorter_than_this) return 0;
    items_.push_back({distance, length});
    return length;
  }
  const std::vector<Candidate>& items() const { return items_; }

 private:
  std::vector<Candidate> items_;
};

void add_history_candidates(CandidateList& list, const TokenWriter& w, const MatchFinder& finder,
                            std::size_t pos, unsigned limit) {
  for (unsigned slot = 0; slot < 4; ++slot)
    list.add(finder, pos, effective_distance(w.ring_distance(slot)), limit);
  if (w.model().last_length > 0) list.add(finder, pos, effective_distance(w.model().last_distance), limit);
}

// Every way the model allows to code a copy from `c.distance` back.  With
// `literal_mode` only the escape match qualifies.
void forms_for(const TokenWriter& w, const Candidate& c, bool literal_mode, std::vector<Form>& out) {
  const auto coded = static_cast<uint16_t>(c.distance);
  if (literal_mode) {
    if (coded < 8192 && c.length >= 3)
      out.push_back({{Kind::escape, c.distance, 0, 0}, 3, std::min(c.length, 4u)});
    return;
  }
  const DecoderState& m = w.model();
  if (m.last_length > 0 && effective_distance(m.last_distance) == c.distance && c.length >= m.last_length) {
    out.push_back({{Kind::repeat, c.distance, 0, 0}, m.last_length, m.last_length});
  }
  for (unsigned slot = 0; slot < 4; ++slot) {
    if (effective_distance(w.ring_distance(slot)) != c.distance) continue;
    const LengthRange range = w.ring_range(slot);
    out.push_back({{Kind::ring, c.distance, 0, slot}, range.min, std::min(c.length, range.max)});
  }
  if (c.distance <= 256) {
    out.push_back({{Kind::near, c.distance, 0, w.short_position(c.distance)}, 2, std::min(c.length, 10u)});
  }
  const LengthRange long_range = w.long_range(coded);
  out.push_back({{Kind::long_match, c.distance, 0, 0}, long_range.min, std::min(c.length, long_range.max)});
  if (c.distance >= 32768 && c.distance <= 65535) {
    out.push_back({{Kind::far, c.distance, 0, 0}, 5, std::min(c.length, 260u)});
  }
}

// Cost in bits of a match choice, its flag bits included; a far match
// before the short table is on includes the toggle.
double match_cost(const TokenWriter& w, const Choice& c) {
  const auto coded = static_cast<uint16_t>(c.distance);
  const double short_flag = FLAG_BIT_COST * w.flag_cost(TokenKind::short_match);
  switch (c.kind) {
    case Kind::repeat: return short_flag + w.repeat_cost();
    case Kind::near: return short_flag + w.near_cost(c.index, c.length);
    case Kind::ring: return short_flag + w.ring_cost(c.index, c.length);
    case Kind::far:
      return short_flag + w.far_cost(c.length) + (w.model().short_table_select != 0 ? 0u : w.toggle_cost());
    case Kind::long_match:
      return FLAG_BIT_COST * w.flag_cost(TokenKind::long_match) + w.long_cost(coded, c.length);
    case Kind::escape: return w.escape_match_cost(coded);
    default: return 0;
  }
}

unsigned write_token(TokenWriter& w, const Choice& c, uint8_t next_byte) {
  const auto coded = static_cast<uint16_t>(c.distance);
  switch (c.kind) {
    case Kind::literal: return w.literal(next_byte);
    case Kind::leave: return w.leave_literal_mode();
    case Kind::toggle: return w.toggle_table();
    case Kind::repeat: return w.repeat(false);
    case Kind::repeat_by_code: return w.repeat(true);
    case Kind::near: return w.near_match(c.index, c.length);
    case Kind::ring: return w.ring_match(c.index, c.length);
    case Kind::far: return w.far_match(coded, c.length);
    case Kind::long_match: return w.long_match(coded, c.length);
    case Kind::escape: return w.escape_match(coded, c.length);
  }
  return 0;
}

// Writes the token and returns the bytes it produces.  The policies chose
// its length from the bytes a copy reproduces; a token that the model says
// writes a different count would put every later byte out of place.
unsigned emit(TokenWriter& w, const Choice& c, uint8_t next_byte) {
  const unsigned planned = c.kind == Kind::literal ? 1 : c.length;
  const unsigned written = write_token(w, c, next_byte);
  if (written != planned) {
    std::fprintf(stderr, "packer: token wrote %u bytes, %u planned\n", written, planned);
    std::abort();
  }
  return written;
}

struct Scan {
  MatchFinder& finder;
  TokenWriter& writer;
  std::size_t end;  // buffer size
};

// ---------------------------------------------------------------- real mode

class RealPolicy {
 public:
  RealPolicy(Scan scan, unsigned max_chain) : s_(scan), max_chain_(max_chain) {}

  void run(std::size_t pos) {
    while (pos < s_.end) {
      const Choice choice = decide(pos);
      const uint8_t next = s_.finder.at(pos);
      if (choice.kind == Kind::literal) {
        const unsigned cost = s_.writer.literal_cost(next);
        literal_bits_ += (cost - literal_bits_) / 16;
      }
      pos += emit(s_.writer, choice, next);
    }
  }

 private:
  struct Scored {
    Choice choice;
    double gain;  // bits saved against coding the bytes as literals
  };

  double literal_baseline(bool literal_mode) const {
    return literal_bits_ + (literal_mode ? 0.0 : FLAG_BIT_COST * s_.writer.flag_cost(TokenKind::literal));
  }

  Scored best_match(std::size_t pos, bool literal_mode, double baseline) {
    s_.finder.insert_before(pos);
    const auto limit = static_cast<unsigned>(std::min<std::size_t>(s_.end - pos, MAX_TOKEN_LENGTH));
    candidates_.clear();
    add_history_candidates(candidates_, s_.writer, s_.finder, pos, limit);
    if (const uint32_t pair = s_.finder.pair_distance(pos); pair != 0 && pair <= 256) {
      candidates_.add(s_.finder, pos, pair, limit);
    }
    // The chain runs from near to far; a farther match that is no longer
    // than a nearer one is hardly ever cheaper, so only longer ones count.
    unsigned longest = 1;
    s_.finder.for_each_chained(pos, max_chain_, [&](uint32_t distance) {
      if (longest >= limit) return;
      longest = std::max(longest, candidates_.add(s_.finder, pos, distance, limit, longest));
    });

    Scored best{{}, 0.0};
    for (const Candidate& c : candidates_.items()) {
      forms_.clear();
      forms_for(s_.writer, c, literal_mode, forms_);
      for (const Form& form : forms_) {
        if (form.min_length > form.max_length) continue;
        Choice choice = form.choice;
        choice.length = form.max_length;
        const double gain = choice.length * baseline - match_cost(s_.writer, choice);
        if (gain > best.gain) best = {choice, gain};
      }
    }
    return best;
  }

  Choice decide(std::size_t pos) {
    TokenWriter& w = s_.writer;
    if (w.literal_mode()) {
      const double baseline = literal_baseline(true);
      const Scored escape = best_match(pos, true, baseline);
      const Scored normal = best_match(pos, false, baseline);
      // Leaving literal mode costs the escape now and flag bits on every
      // later literal, so it must win clearly.
      if (normal.gain - w.leave_literal_mode_cost() - 8.0 > escape.gain) return {Kind::leave, 0, 0, 0};
      if (escape.gain > 0) return escape.choice;
      return {};
    }
    const Scored here = best_match(pos, false, literal_baseline(false));
    if (here.gain <= 0) return {};
    if (here.choice.kind == Kind::far && w.model().short_table_select == 0) return {Kind::toggle, 0, 0, 0};
    // One step of lazy evaluation: a better match one byte on is worth a
    // literal.  A long match rarely loses that way, and looking costs a
    // second search.
    if (pos + 1 < s_.end && here.choice.kind != Kind::repeat && here.choice.length < LAZY_LIMIT) {
      const Scored next = best_match(pos + 1, false, literal_baseline(false));
      if (next.gain > here.gain + 1.0) return {};
    }
    return here.choice;
  }

  Scan s_;
  unsigned max_chain_;
  double literal_bits_ = 6.0;
  CandidateList candidates_;
  std::vector<Form> forms_;
};

// -------------------------------------------------------------- varied mode

// Random token choice under a phase: a stretch of tokens with its own
// preferences.  Single choices are random, the phases push the averages,
// weights and lists into every region the decoder distinguishes: low and
// high literal ranks, short and long match lengths, near and far distance
// ranks, a rising long_match_bias, long and short literal-mode stays.
class VariedPolicy {
 public:
  VariedPolicy(Scan scan, uint64_t seed) : s_(scan), rng_(seed) { new_phase(); }

  void run(std::size_t pos) {
    bool last_was_empty = false;
    while (pos < s_.end) {
      if (phase_.tokens-- == 0) new_phase();
      Choice choice;
      if (!last_was_empty && chance(phase_.noise)) {
        choice = empty_token();
      } else {
        choice = pick(pos);
      }
      const unsigned written = emit(s_.writer, choice, s_.finder.at(pos));
      last_was_empty = written == 0;
      pos += written;
    }
  }

 private:
  enum Goal { any, low, high };
  enum Weighted { w_repeat, w_near, w_ring, w_far, w_long, w_escape, WEIGHTED_KINDS };

  struct Phase {
    double literal = 1;
    Goal literal_ranks = any;
    double kind[WEIGHTED_KINDS] = {};
    Goal lengths = any;
    Goal distance_ranks = any;
    bool raise_bias = false;
    double leave = 0.05;
    double noise = 0.01;
    unsigned tokens = 0;
  };

  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  unsigned between(unsigned lo, unsigned hi) { return lo + below(hi - lo + 1); }
  template <class T, std::size_t N>
  T one_of(const T (&options)[N]) {
    return options[below(N)];
  }

  void new_phase() {
    static const double levels[] = {0.0, 0.2, 1.0, 5.0};
    static const double literal_levels[] = {0.05, 0.5, 2.0, 20.0};
    static const Goal goals[] = {any, low, high};
    phase_ = Phase{};
    phase_.literal = one_of(literal_levels);
    phase_.literal_ranks = one_of(goals);
    for (double& k : phase_.kind) k = one_of(levels);
    phase_.lengths = one_of(goals);
    phase_.distance_ranks = one_of(goals);
    phase_.raise_bias = chance(0.2);
    phase_.leave = one_of(levels) * 0.05;
    phase_.noise = chance(0.5) ? 0.0 : 0.03;
    phase_.tokens = between(32, 768);
  }

  // A token that writes nothing: leave literal mode, toggle the short
  // table, or repeat a match that has not happened yet.
  Choice empty_token() {
    TokenWriter& w = s_.writer;
    if (w.literal_mode()) return {Kind::leave, 0, 0, 0};
    if (w.model().last_length == 0 && chance(0.5))
      return {chance(0.5) ? Kind::repeat : Kind::repeat_by_code, 0, 0, 0};
    return {Kind::toggle, 0, 0, 0};
  }

  void gather(std::size_t pos, unsigned limit) {
    TokenWriter& w = s_.writer;
    candidates_.clear();
    add_history_candidates(candidates_, w, s_.finder, pos, limit);
    candidates_.add(s_.finder, pos, 65536, limit);
    if (const uint32_t pair = s_.finder.pair_distance(pos); pair != 0)
      candidates_.add(s_.finder, pos, pair, limit);
    s_.finder.for_each_chained(pos, 12, [&](uint32_t d) { candidates_.add(s_.finder, pos, d, limit); });
    for (int i = 0; i < 3; ++i) {
      const unsigned position = chance(0.5) ? below(16) : below(256);
      candidates_.add(s_.finder, pos, w.short_distance_at(position) + 1u, limit);
    }
    for (int i = 0; i < (phase_.distance_ranks == high ? 8 : 3); ++i) {
      unsigned rank;
      switch (phase_.distance_ranks) {
        case low: rank = below(8); break;
        case high: rank = between(48, 255); break;
        default: rank = below(256); break;
      }
      const uint32_t distance = w.distance_high_at(rank) * 128u + below(128);
      candidates_.add(s_.finder, pos, distance == 0 ? 65536 : distance, limit);
    }
    for (int i = 0; i < 2; ++i) candidates_.add(s_.finder, pos, between(32768, 65535), limit);
    for (int i = 0; i < 2; ++i) candidates_.add(s_.finder, pos, between(1, 8191), limit);
  }

  unsigned pick_length(unsigned lo, unsigned hi) {
    switch (phase_.lengths) {
      case low: return lo;
      case high: return hi;
      default: return between(lo, hi);
    }
  }

  double kind_weight(Kind kind) const {
    switch (kind) {
      case Kind::repeat:
      case Kind::repeat_by_code: return phase_.kind[w_repeat];
      case Kind::near: return phase_.kind[w_near];
      case Kind::ring: return phase_.kind[w_ring];
      case Kind::far: return phase_.kind[w_far];
      case Kind::long_match: return phase_.kind[w_long];
      case Kind::escape: return phase_.kind[w_escape];
      default: return 0;
    }
  }

  void offer(const Choice& choice, double weight) {
    if (weight <= 0) return;
    options_.push_back(choice);
    weights_.push_back(weight);
  }

  Choice pick(std::size_t pos) {
    TokenWriter& w = s_.writer;
    const DecoderState& m = w.model();
    s_.finder.insert_before(pos);
    const auto limit = static_cast<unsigned>(std::min<std::size_t>(s_.end - pos, MAX_TOKEN_LENGTH));
    gather(pos, limit);
    options_.clear();
    weights_.clear();

    const unsigned rank = w.literal_rank(s_.finder.at(pos));
    // A rank goal favours literals that move literal_rank_avg its way
    // strongly: reaching H2 takes hundreds of low ranks in a row.
    double literal_weight = phase_.literal;
    if (phase_.literal_ranks != any) {
      const bool fits = phase_.literal_ranks == low ? rank < 12 : rank >= 100;
      literal_weight *= fits ? 50 : 0.02;
    }
    offer({}, literal_weight);
    if (w.literal_mode()) offer({Kind::leave, 0, 0, 0}, phase_.leave);

    for (const Candidate& c : candidates_.items()) {
      forms_.clear();
      forms_for(w, c, w.literal_mode(), forms_);
      for (const Form& form : forms_) {
        if (form.min_length > form.max_length) continue;
        Choice choice = form.choice;
        double weight = kind_weight(choice.kind);
        choice.length = pick_length(form.min_length, form.max_length);
        if (choice.kind == Kind::long_match) {
          const auto coded = static_cast<uint16_t>(choice.distance);
          if (phase_.raise_bias && coded <= m.length_bonus_distance) {
            choice.length = form.min_length;
            weight *= 10;
          }
          const unsigned distance_rank = w.distance_rank(coded >> 7);
          if (phase_.distance_ranks == low) weight *= distance_rank < 8 ? 4 : 0.25;
          if (phase_.distance_ranks == high) weight *= distance_rank >= 48 ? 10 : 0.1;
        }
        if (choice.kind == Kind::repeat && w.short_repeat_state() == 2) {
          // Two repeats in a row are uncommon; once there, use the repeat bit.
          weight = std::max(weight, 1.0) * 10;
          if (chance(0.3)) choice.kind = Kind::repeat_by_code;
        }
        if (choice.kind == Kind::far && m.short_table_select == 0) {
          offer({Kind::toggle, 0, 0, 0}, weight * 0.2);
          continue;
        }
        // Matches that run over the end of the window, as target or as
        // source, are rare by chance; favour them when they come up.
        const unsigned target = w.window_pos();
        const unsigned source = static_cast<uint16_t>(target - choice.distance);
        if (target + choice.length > 65536 || source + choice.length > 65536) weight *= 30;
        offer(choice, weight);
      }
    }

    double total = 0;
    for (double weight : weights_) total += weight;
    double roll = std::uniform_real_distribution<double>(0, total)(rng_);
    for (std::size_t i = 0; i < options_.size(); ++i) {
      roll -= weights_[i];
      if (roll < 0) return options_[i];
    }
    return options_.front();
  }

  Scan s_;
  std::mt19937_64 rng_;
  Phase phase_;
  CandidateList candidates_;
  std::vector<Form> forms_;
  std::vector<Choice> options_;
  std::vector<double> weights_;
};

}  // namespace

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

  std::vector<uint8_t> buffer(WINDOW_BYTES + data.size());
  for (std::size_t k = 0; k < WINDOW_BYTES; ++k) buffer[k] = state.window[(start_pos + k) & 0xFFFF];
  std::copy(data.begin(), data.end(), buffer.begin() + WINDOW_BYTES);

  MatchFinder finder(buffer);
  TokenWriter writer(model, start_pos, counts);
  const Scan scan{finder, writer, buffer.size()};
  if (options.mode == PackMode::varied) {
    VariedPolicy(scan, options.seed).run(WINDOW_BYTES);
  } else {
    RealPolicy(scan, std::max(options.max_chain, 1u)).run(WINDOW_BYTES);
  }
  std::vector<uint8_t> packed = writer.finish();

  const auto end_pos = static_cast<uint16_t>(start_pos + data.size());
  if (writer.window_pos() != end_pos) {
    std::fprintf(stderr, "packer: tokens wrote past the end of the file\n");
    std::abort();
  }
  for (std::size_t k = 0; k < WINDOW_BYTES; ++k) {
    state.window[(end_pos + k) & 0xFFFF] = buffer[buffer.size() - WINDOW_BYTES + k];
  }
  model.flushed_pos = end_pos;
  return packed;
}

}  // namespace dezek
