#include "packer/real_policy.h"

#include <algorithm>
#include <optional>

#include "packer/planner.h"

namespace dezek::packing {
namespace {

class RealPolicy {
 public:
  RealPolicy(Scan scan, const PackOptions& options, RealPolicyMemory& memory)
      : s_(scan),
        literal_bits_(memory.literal_bits),
        max_chain_(std::max(options.max_chain, 1u)),
        nice_length_(std::clamp(options.nice_length, 3u, MAX_TOKEN_LENGTH)),
        lazy_limit_(options.lazy_limit) {
    if (options.planned) planner_.emplace(scan, max_chain_, nice_length_);
  }

  std::size_t run(std::size_t pos) {
    if (planner_) {
      while (pos < s_.stop) pos = follow_plan(pos);
      return pos;
    }
    gather(pos, here_);
    while (pos < s_.stop) {
      bool next_gathered = false;
      const Choice choice = decide(pos, next_gathered);
      const uint8_t next = s_.finder.at(pos);
      if (choice.kind == Kind::literal) note_literal(next);
      const unsigned written = emit(s_.writer, choice, next);
      pos += written;
      if (pos >= s_.stop) break;
      // A literal, an escape from literal mode and the table toggle leave
      // the match history alone, so the candidates found for a position
      // stay right until a match is written.
      if (written == 0) continue;
      if (choice.kind == Kind::literal && next_gathered) {
        std::swap(here_, next_);
      } else {
        gather(pos, here_);
      }
    }
    return pos;
  }

 private:
  struct Scored {
    Choice choice;
    double gain;  // bits saved against coding the bytes as literals
  };

  double literal_baseline(bool literal_mode) const {
    return literal_bits_ + (literal_mode ? 0.0 : FLAG_BIT_COST * s_.writer.flag_cost(TokenKind::literal));
  }

  // Keeps the running average of what a literal costs, the baseline that
  // copies are measured against.
  void note_literal(uint8_t value) {
    const unsigned cost = s_.writer.literal_cost(value);
    literal_bits_ += (cost - literal_bits_) / 16;
  }

  // Writes a plan from `pos` token by token in the exact state, each copy
  // in the cheapest form the model allows for its distance and length now.
  // A copy that has no legal form left, or literal mode (whose tokens the
  // plan does not know), ends it; when no step could be written, one token
  // is chosen the lazy way.  Returns the position reached.
  std::size_t follow_plan(std::size_t pos) {
    TokenWriter& w = s_.writer;
    std::size_t written_steps = 0;
    if (!w.literal_mode()) {
      for (const Step& step : planner_->plan(pos, literal_bits_)) {
        const uint8_t next = s_.finder.at(pos);
        if (step.distance == 0) {
          note_literal(next);
          pos += emit(w, {}, next);
        } else {
          Choice choice;
          if (w.literal_mode() || !exact_form(step, choice)) break;
          if (choice.kind == Kind::far && w.model().short_table_select == 0)
            emit(w, {Kind::toggle, 0, 0, 0}, next);
          pos += emit(w, choice, next);
        }
        ++written_steps;
      }
    }
    if (written_steps > 0 || pos >= s_.end) return pos;
    gather(pos, here_);
    bool next_gathered = false;
    const Choice choice = decide(pos, next_gathered);
    const uint8_t next = s_.finder.at(pos);
    if (choice.kind == Kind::literal) note_literal(next);
    return pos + emit(w, choice, next);
  }

  // The cheapest legal coding of exactly the planned copy in the current state.
  bool exact_form(const Step& step, Choice& out) const {
    double best = 0;
    bool found = false;
    for_each_form(s_.writer, Candidate{step.distance, step.length}, false, [&](const Form& form) {
      if (step.length < form.min_length || step.length > form.max_length) return;
      Choice choice = form.choice;
      choice.length = step.length;
      const double cost = match_cost(s_.writer, choice);
      if (!found || cost < best) {
        best = cost;
        out = choice;
        found = true;
      }
    });
    return found;
  }

  // The copies worth pricing at `pos`: the distances of the match history,
  // the nearest earlier pair of these two bytes, and from the hash chain every
  // candidate longer than all nearer ones (a farther match that is no
  // longer is hardly ever cheaper).  From the chain, at most `chain`
  // candidates, and only those longer than `longer_than`.
  void gather(std::size_t pos, CandidateList& list) { gather(pos, list, max_chain_, 1); }
  void gather(std::size_t pos, CandidateList& list, unsigned chain, unsigned longer_than) {
    s_.finder.insert_before(pos);
    const auto limit = static_cast<unsigned>(std::min<std::size_t>(s_.end - pos, MAX_TOKEN_LENGTH));
    list.clear();
    add_history_candidates(list, s_.writer, s_.finder, pos, limit);
    if (const uint32_t pair = s_.finder.near_pair_distance(pos); pair != 0)
      list.add(s_.finder, pos, pair, limit);
    if (const uint32_t triple = s_.finder.triple_distance(pos); triple != 0)
      list.add(s_.finder, pos, triple, limit, 2);
    list.close_history();
    unsigned longest = longer_than;
    for (const Candidate& c : list.items()) longest = std::max(longest, c.length);
    const unsigned enough = std::min(nice_length_, limit);
    if (longest >= enough) return;
    s_.finder.for_each_chained(pos, chain, [&](uint32_t distance) {
      longest = std::max(longest, list.add(s_.finder, pos, distance, limit, longest));
      return longest < enough;
    });
  }

  Scored price(const CandidateList& list, bool literal_mode, double baseline) {
    Scored best{{}, 0.0};
    for (const Candidate& c : list.items()) {
      for_each_form(s_.writer, c, literal_mode, [&](const Form& form) {
        if (form.min_length > form.max_length) return;
        Choice choice = form.choice;
        choice.length = form.max_length;
        const double gain = choice.length * baseline - match_cost(s_.writer, choice);
        if (gain > best.gain) best = {choice, gain};
      });
    }
    return best;
  }

  Choice decide(std::size_t pos, bool& next_gathered) {
    TokenWriter& w = s_.writer;
    if (w.literal_mode()) {
      const double baseline = literal_baseline(true);
      const Scored escape = price(here_, true, baseline);
      const Scored normal = price(here_, false, baseline);
      // Leaving literal mode costs the escape now and flag bits on every
      // later literal, so it must win clearly.
      if (normal.gain - w.leave_literal_mode_cost() - 8.0 > escape.gain) return {Kind::leave, 0, 0, 0};
      if (escape.gain > 0) return escape.choice;
      return {};
    }
    const double baseline = literal_baseline(false);
    const Scored here = price(here_, false, baseline);
    if (here.gain <= 0) return {};
    if (here.choice.kind == Kind::far && w.model().short_table_select == 0) return {Kind::toggle, 0, 0, 0};
    // One step of lazy evaluation: a better match one byte on is worth a
    // literal.  A long match rarely loses that way, and looking costs a
    // second search; when the literal is taken, that search serves the
    // next position.  Only a copy two bytes longer than the one in hand
    // (or one the history offers) is worth a literal, and a third of the
    // chain finds most of those: a fuller search there costs more time
    // than it saves bits.
    if (pos + 1 < s_.end && here.choice.kind != Kind::repeat && here.choice.length < lazy_limit_) {
      gather(pos + 1, next_, std::max(1u, max_chain_ / 3), here.choice.length + 1);
      next_gathered = true;
      const Scored next = price(next_, false, baseline);
      if (next.gain > here.gain + 1.0) return {};
    }
    return here.choice;
  }

  Scan s_;
  double& literal_bits_;
  unsigned max_chain_;
  unsigned nice_length_;
  unsigned lazy_limit_;
  CandidateList here_;
  CandidateList next_;
  std::optional<Planner> planner_;
};

}  // namespace

std::size_t run_real_policy(Scan scan, const PackOptions& options, std::size_t start,
                            RealPolicyMemory& memory) {
  return RealPolicy(scan, options, memory).run(start);
}

}  // namespace dezek::packing
