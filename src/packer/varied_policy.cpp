/*
 * Emits random legal tokens to exercise many stream forms, with no regard for output size. For
 * each token, run takes either empty_token or pick, which gathers candidate distances, expands
 * them into forms, weights these by the current phase and draws one. The weights and legal lengths
 * depend on the writer's live model, so a choice must be emitted before the next is picked. All
 * draws share one generator, so adding or reordering a draw changes everything that follows for a
 * given seed.
 */
#include "packer/varied_policy.h"

#include <random>

namespace dezek::packing {
namespace {

// Random token choice under a phase: a stretch of tokens with its own
// preferences.  Single choices are random, the phases push the averages,
// weights and lists into every region the decoder distinguishes: low and
// high literal ranks, short and long match lengths, near and far distance
// ranks, a rising long_match_bias, long and short literal-mode stays.
class VariedPolicy {
 public:
  VariedPolicy(Scan scan, uint64_t seed) : s_(scan), rng_(seed) { new_phase(); }

  std::size_t run(std::size_t pos) {
    bool last_was_empty = false;
    while (pos < s_.stop) {
      // The count wraps when it is 0, but new_phase sets it anew at once.
      if (phase_.tokens-- == 0) new_phase();
      Choice choice;
      // After a token that wrote nothing, pick has its turn, where a literal that advances pos is
      // on offer.
      if (!last_was_empty && chance(phase_.noise)) {
        choice = empty_token();
      } else {
        choice = pick(pos);
      }
      const unsigned written = emit(s_.writer, choice, s_.finder.at(pos));
      last_was_empty = written == 0;
      pos += written;
    }
    return pos;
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
  // Needs lo <= hi, as below cannot take 0; pick skips forms with an empty range for this reason.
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
    // Level 0 switches a kind off for the phase, since offer drops it. A repeat in state 2 is the
    // exception, as pick lifts its weight to at least 10.
    for (double& k : phase_.kind) k = one_of(levels);
    phase_.lengths = one_of(goals);
    phase_.distance_ranks = one_of(goals);
    phase_.raise_bias = chance(0.2);
    // Gives 0, 0.01, 0.05 or 0.25. At 0, with noise also 0, a stay in literal mode lasts at least
    // until the phase ends.
    phase_.leave = one_of(levels) * 0.05;
    phase_.noise = chance(0.5) ? 0.0 : 0.03;
    phase_.tokens = between(32, 768);
  }

  // A token that writes nothing: leave literal mode, toggle the short
  // table, or repeat a match that has not happened yet.
  Choice empty_token() {
    TokenWriter& w = s_.writer;
    // The other empty tokens need flag bits, which literal mode does not have.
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
    if (const uint32_t pair = s_.finder.near_pair_distance(pos); pair != 0) {
      candidates_.add(s_.finder, pos, pair, limit);
    }
    s_.finder.for_each_chained(pos, 12, [&](uint32_t d) {
      candidates_.add(s_.finder, pos, d, limit);
      return true;
    });
    for (int i = 0; i < 3; ++i) {
      const unsigned position = chance(0.5) ? below(16) : below(256);
      // The short list stores distances less one.
      candidates_.add(s_.finder, pos, w.short_distance_at(position) + 1u, limit);
    }
    // The high goal draws 8 times instead of 3. The rank bounds are those by which pick favours a
    // distance: below 8, or 48 and up.
    for (int i = 0; i < (phase_.distance_ranks == high ? 8 : 3); ++i) {
      unsigned rank;
      switch (phase_.distance_ranks) {
        case low: rank = below(8); break;
        case high: rank = between(48, 255); break;
        default: rank = below(256); break;
      }
      // Reverses the split in TokenWriter::long_match: high part 7 and low part 104 give 1000.
      // When both are 0 the coded distance is 0, which stands for 65536.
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
      // Literal, leave and toggle get their weights where they are offered.
      default: return 0;
    }
  }

  void offer(const Choice& choice, double weight) {
    // Both lists grow together, so one index names a choice and its weight.
    if (weight <= 0) return;
    options_.push_back(choice);
    weights_.push_back(weight);
  }

  Choice pick(std::size_t pos) {
    TokenWriter& w = s_.writer;
    const DecoderState& m = w.model();
    s_.finder.insert_before(pos);
    // Bounded by s_.end, not s_.stop, so a match may run past stop and run may return a position
    // beyond it.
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
    // The smallest possible weight is 0.05 * 0.02 = 0.001, so this is never dropped; options_ is
    // never empty and its front is the literal.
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
          // 65536 becomes 0 here, the coded form that the model's bonus distance and ranks refer
          // to.
          const auto coded = static_cast<uint16_t>(choice.distance);
          if (phase_.raise_bias && coded <= m.length_bonus_distance) {
            // The minimum length is symbol 0 in long_match, which within the bonus distance raises
            // the bias by 1. Passing 176 takes a long series of these, and other lengths can lower
            // it again.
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
          // The other spelling in state 2: repeat bit 0, then code 9.
          if (chance(0.3)) choice.kind = Kind::repeat_by_code;
        }
        if (choice.kind == Kind::far && m.short_table_select == 0) {
          // A far match is illegal until the table is switched, so the toggle stands in at a fifth
          // of the weight and the match can come up at a later token.
          offer({Kind::toggle, 0, 0, 0}, weight * 0.2);
          continue;
        }
        // Matches that run over the end of the window, as target or as
        // source, are rare by chance; favour them when they come up.
        const unsigned target = w.window_pos();
        // Modulo 65536 as in TokenWriter::advance, so distance 65536 gives the target itself.
        const unsigned source = static_cast<uint16_t>(target - choice.distance);
        if (target + choice.length > 65536 || source + choice.length > 65536) weight *= 30;
        offer(choice, weight);
      }
    }

    double total = 0;
    for (double weight : weights_) total += weight;
    // With weights 2, 5 and 1 a roll of 6 drops to 4, then to -1, and the second option is taken.
    double roll = std::uniform_real_distribution<double>(0, total)(rng_);
    for (std::size_t i = 0; i < options_.size(); ++i) {
      roll -= weights_[i];
      if (roll < 0) return options_[i];
    }
    // Rounding can leave roll at 0 or above after the last weight; the literal is legal in either
    // mode.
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

std::size_t run_varied_policy(Scan scan, uint64_t seed, std::size_t start) {
  // Each call starts a new generator and phase, so resuming from a returned position with the same
  // seed restarts the draws.
  return VariedPolicy(scan, seed).run(start);
}

}  // namespace dezek::packing
