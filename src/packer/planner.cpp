/*
 * Picks the cheapest chain of literals and copies for the next stretch by a forward shortest-path
 * search over byte positions. plan seeds node 0 from the writer's model and visits positions in
 * ascending order; relax offers a step to the node it lands on, and copies does so for the
 * candidates gathered at the position. Steps lead only forward, so a node is final when it is
 * visited. The back links are then walked from the chosen end to fill steps_, which the next call
 * overwrites.
 */
#include "packer/planner.h"

#include <algorithm>

namespace dezek::packing {

const std::vector<Step>& Planner::plan(std::size_t pos, double literal_bits) {
  const TokenWriter& w = s_.writer;
  const std::size_t left = s_.end - pos;
  // Short stretches first: a fresh model changes fast while its rank lists
  // fill, and prices taken at the start of a long stretch would be stale.
  if (first_ == SIZE_MAX) first_ = pos;
  // The stretch grows with the distance from the first planned position: 64 bytes at the start,
  // 500 when 500 bytes in, and 2048 once that far or farther.
  const std::size_t stretch = std::clamp(pos - first_, FIRST_STRETCH, STRETCH);
  const std::size_t horizon = std::min(left, stretch);  // steps start before it
  // The last step may start at horizon - 1 and run past the stretch, so the nodes extend
  // MAX_TOKEN_LENGTH further, though never past the data.
  const std::size_t span = std::min(left, stretch + MAX_TOKEN_LENGTH);
  nodes_.assign(span + 1, Node{});
  Node& start = nodes_[0];
  start.cost = 0;
  for (unsigned slot = 0; slot < 4; ++slot) start.ring[slot] = effective_distance(w.ring_distance(slot));
  const DecoderState& m = w.model();
  start.last_distance = m.last_length > 0 ? effective_distance(m.last_distance) : 0;
  start.last_length = m.last_length;
  start.table_on = m.short_table_select != 0;
  start.literal_weight = m.literal_weight;
  start.long_weight = m.long_match_weight;

  const double short_flag = FLAG_BIT_COST * w.flag_cost(TokenKind::short_match);
  std::size_t forced_end = 0;  // set when a long match ends the stretch

  for (std::size_t i = 0; i < horizon; ++i) {
    const Node node = nodes_[i];
    if (node.cost == INFINITE) continue;
    const std::size_t at = pos + i;
    const auto limit = static_cast<unsigned>(std::min<std::size_t>(span - i, MAX_TOKEN_LENGTH));
    // Which of a literal and a long match takes the one-bit flag code
    // follows the path's weights.
    const bool long_first = node.long_weight > node.literal_weight;
    const double literal_flag = FLAG_BIT_COST * (long_first ? 2 : 1);
    const double long_flag = FLAG_BIT_COST * (long_first ? 1 : 2);
    relax(i, 1, node.cost + literal_flag + w.literal_cost(s_.finder.at(at)), 0, node, Effect::literal);

    // A repeat codes exactly the last length, so it qualifies only when all last_length bytes
    // match again here.
    if (node.last_length > 0 && node.last_length <= limit &&
        s_.finder.match_length(at, node.last_distance, node.last_length) == node.last_length) {
      relax(i, node.last_length, node.cost + short_flag + w.repeat_cost(), node.last_distance, node,
            Effect::none);
    }

    unsigned longest = 1;
    uint32_t longest_distance = 0;
    for (unsigned slot = 0; slot < 4; ++slot) {
      const uint32_t d = node.ring[slot];
      bool seen = false;
      for (unsigned k = 0; k < slot; ++k) seen = seen || node.ring[k] == d;
      // A path can push the same distance twice; the lower slot has then already offered it.
      if (seen) continue;
      const unsigned length = s_.finder.match_length(at, d, limit);
      const auto coded = static_cast<uint16_t>(d);
      const LengthRange range = w.ring_range_of(slot, coded);
      if (length >= nice_length_ && length >= range.min && length > longest) {
        longest = length;
        longest_distance = d;
      }
      for (unsigned l = range.min; l <= std::min(length, range.max); ++l) {
        relax(i, l, node.cost + short_flag + w.ring_cost_of(slot, coded, l), d, node, Effect::push);
      }
    }

    s_.finder.insert_before(at);
    candidates_.clear();
    if (const uint32_t pair = s_.finder.near_pair_distance(at); pair != 0) {
      candidates_.add(s_.finder, at, pair, limit);
    }
    if (const uint32_t triple = s_.finder.triple_distance(at); triple != 0) {
      candidates_.add(s_.finder, at, triple, limit, 2);
    }
    candidates_.close_history();
    unsigned reached = 1;
    for (const Candidate& c : candidates_.items()) reached = std::max(reached, c.length);
    const unsigned enough = std::min(nice_length_, limit);
    if (reached < enough) {
      s_.finder.for_each_chained(at, max_chain_, [&](uint32_t distance) {
        reached = std::max(reached, candidates_.add(s_.finder, at, distance, limit, reached));
        return reached < enough;
      });
    }
    for (const Candidate& c : candidates_.items()) {
      if (c.length >= nice_length_ && c.length > longest) {
        longest = c.length;
        longest_distance = c.distance;
      }
    }
    copies(i, node, short_flag, long_flag);
    // A match this long is taken as it is, and the stretch ends with it:
    // searching through its bytes would cost much and gain little.
    const Node& reached_by_longest = nodes_[i + longest];
    // The noted length may be more than a form can code, or another step may be cheaper, so the
    // node itself must show that this copy from i won. An unreached node has distance 0 and fails
    // the test even when i is 0.
    if (longest_distance != 0 && reached_by_longest.from == i &&
        reached_by_longest.step.distance == longest_distance) {
      forced_end = i + longest;
      break;
    }
  }

  std::size_t end = span;
  if (forced_end != 0) {
    end = forced_end;
  } else if (span < left || nodes_[span].cost == INFINITE) {
    // Of the positions the last steps reach, the one that saved the most.
    const double baseline = literal_bits + FLAG_BIT_COST * w.flag_cost(TokenKind::literal);
    double best = -INFINITE;
    for (std::size_t e = horizon; e <= span; ++e) {
      if (nodes_[e].cost == INFINITE) continue;
      // Costs of different ends cannot be compared directly, so each is set against coding e bytes
      // as literals. At a baseline of 7 bits, end 64 at 300 bits saves 148 and end 70 at 330 bits
      // saves 160, so 70 wins.
      const double saved = static_cast<double>(e) * baseline - nodes_[e].cost;
      if (saved > best) {
        best = saved;
        end = e;
      }
    }
  }
  steps_.clear();
  // A step covers at least one byte, so from lies below at and the walk ends at node 0, yielding
  // the steps last first.
  for (std::size_t at = end; at != 0; at = nodes_[at].from) steps_.push_back(nodes_[at].step);
  std::reverse(steps_.begin(), steps_.end());
  return steps_;
}

void Planner::relax(std::size_t i, unsigned length, double cost, uint32_t distance, const Node& node,
                    Effect effect) {
  Node& target = nodes_[i + length];
  // Rounded before the comparison so that it is judged in the precision it is stored in; a tie
  // keeps the step offered first.
  const auto rounded = static_cast<float>(cost);
  if (rounded >= target.cost) return;
  target = node;
  target.cost = rounded;
  target.from = static_cast<uint32_t>(i);
  target.step = {distance, static_cast<uint16_t>(length)};
  if (effect == Effect::literal) {
    // The decoder's weight steps (raise_literal_weight in the writer).
    target.literal_weight = static_cast<uint16_t>(target.literal_weight + 16);
    // For example, 240 + 16 reaches 256: this weight drops to 0x90 (144) and the other halves,
    // which can change which of the two gets the one-bit flag later on the path.
    if (target.literal_weight >= 256) {
      target.literal_weight = 0x90;
      target.long_weight = static_cast<uint16_t>(target.long_weight / 2);
    }
    return;
  }
  if (effect == Effect::none) return;
  if (effect == Effect::long_push) {
    target.long_weight = static_cast<uint16_t>(target.long_weight + 16);
    if (target.long_weight >= 256) {
      target.long_weight = 0x90;
      target.literal_weight = static_cast<uint16_t>(target.literal_weight / 2);
    }
  }
  target.last_distance = distance;
  target.last_length = static_cast<uint16_t>(length);
  // The far form leaves the ring alone; later far copies on this path no longer pay for the
  // toggle.
  if (effect == Effect::far) {
    target.table_on = true;
    return;
  }
  target.ring[3] = target.ring[2];
  target.ring[2] = target.ring[1];
  target.ring[1] = target.ring[0];
  target.ring[0] = distance;
}

void Planner::copies(std::size_t i, const Node& node, double short_flag, double long_flag) {
  const TokenWriter& w = s_.writer;
  // Each candidate offers its lengths in every form the model allows for
  // its distance.  Within a class of forms whose lengths cost the same, the
  // cheapest distance that reaches a length serves it.
  offers_.clear();
  for (const Candidate& c : candidates_.items()) {
    const uint32_t d = c.distance;
    const auto coded = static_cast<uint16_t>(d);
    if (d <= 256) {
      const unsigned position = w.short_position(d);
      offers_.push_back({NEAR, static_cast<uint16_t>(w.near_position_cost(position)),
                         static_cast<uint16_t>(std::min(c.length, 10u)), static_cast<uint16_t>(position), d});
    }
    if (const LengthRange range = w.long_range(coded); c.length >= range.min && range.min <= range.max) {
      const uint8_t kind = range.min == 3 ? LONG3 : range.min == 4 ? LONG4 : range.min == 11 ? LONG11 : LONG12;
      offers_.push_back({kind, static_cast<uint16_t>(w.long_distance_cost(coded)),
                         static_cast<uint16_t>(std::min(c.length, range.max)), 0, d});
    }
    if (d >= 32768 && d <= 65535 && c.length >= 5) {
      offers_.push_back({FAR, 0, static_cast<uint16_t>(std::min(c.length, 260u)), 0, d});
    }
  }
  // Cheapest first and longer first on a tie, so that one pass can hand out the lengths. Near
  // offers of cost 3 to length 4, cost 5 to length 4 and cost 6 to length 9 serve lengths 2 to 4,
  // none, and 5 to 9.
  std::sort(offers_.begin(), offers_.end(), [](const Offer& a, const Offer& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.cost != b.cost) return a.cost < b.cost;
    return a.length > b.length;
  });
  // Indexed by OfferKind, so its order must follow the enum.
  static constexpr unsigned shortest[] = {2, 3, 4, 11, 12, 5};
  unsigned covered = 0;
  uint8_t kind = 255;
  // Only a path that has not yet turned the short table on pays for the toggle.
  const double far_extra = node.table_on ? 0.0 : w.toggle_cost();
  for (const Offer& offer : offers_) {
    if (offer.kind != kind) {
      kind = offer.kind;
      covered = shortest[kind] - 1;
    }
    if (offer.length <= covered) continue;
    for (unsigned l = covered + 1; l <= offer.length; ++l) {
      switch (kind) {
        case NEAR:
          relax(i, l, node.cost + short_flag + w.near_cost(offer.position, l), offer.distance, node, Effect::push);
          break;
        case FAR:
          relax(i, l, node.cost + short_flag + w.far_cost(l) + far_extra, offer.distance, node, Effect::far);
          break;
        default:
          // The length price counts from the shortest length of the class: 13 bytes in LONG11 are
          // priced as 2.
          relax(i, l, node.cost + long_flag + w.long_length_cost(l - shortest[kind]) + offer.cost, offer.distance,
                node, Effect::long_push);
          break;
      }
    }
    covered = offer.length;
  }
}

}  // namespace dezek::packing
