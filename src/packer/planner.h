// The near-optimal parse of the highest levels.
//
// It finds the cheapest way to code the next stretch of bytes as a whole,
// by dynamic programming over its positions: each position is reached by
// the cheapest path found so far, together with the match history that
// path leaves (the ring of recent distances, the last match, the short
// table's state), which decides what the next copies cost.  Code lengths
// are taken from the model as it stands at the start of the stretch.  The
// model adapts as the tokens are written, so a plan is only priced
// approximately; RealPolicy writes it token by token in the exact state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "packer/token_choice.h"

namespace dezek::packing {

// A plan step: a literal (distance 0) or a copy of `length` bytes from
// `distance` (effective) back.
struct Step {
  uint32_t distance;
  uint16_t length;
};

class Planner {
 public:
  Planner(Scan scan, unsigned max_chain, unsigned nice_length)
      : s_(scan), max_chain_(max_chain), nice_length_(nice_length) {
    s_.finder.keep_triples(MatchFinder::HASH_BITS);
  }

  // The steps from `pos`; `literal_bits` is the average cost of a literal.
  const std::vector<Step>& plan(std::size_t pos, double literal_bits);

 private:
  static constexpr std::size_t STRETCH = 2048;
  static constexpr std::size_t FIRST_STRETCH = 64;
  static constexpr float INFINITE = 3e38f;

  // What a step does to the match history and the flag weights besides
  // moving on: nothing (a repeat), a literal's weight step, a distance
  // pushed onto the ring (a short match; a long match also steps the
  // weights), or the far form's (last match only, short table on).
  enum class Effect { none, literal, push, long_push, far };

  // Small, since every improvement copies one: costs in float are exact
  // enough for a stretch's few ten thousand bits.
  struct Node {
    float cost = INFINITE;
    uint32_t from = 0;
    Step step{0, 0};
    uint32_t ring[4] = {};  // effective distances, most recent first
    uint32_t last_distance = 0;
    uint16_t last_length = 0;
    bool table_on = false;
    uint16_t literal_weight = 0;
    uint16_t long_weight = 0;
  };

  // Reaches position i + length from node i by a literal (distance 0) or a
  // copy, if that is cheaper than the best way found so far.
  void relax(std::size_t i, unsigned length, double cost, uint32_t distance, const Node& node, Effect effect);
  // Reaches on from node i by the copies of the candidates found there.
  void copies(std::size_t i, const Node& node, double short_flag, double long_flag);

  // One candidate's lengths in one class of forms: near, long by its
  // shortest length (3, 4, 11 or 12) or far; `cost` is what its distance
  // costs in that form.
  enum OfferKind : uint8_t { NEAR, LONG3, LONG4, LONG11, LONG12, FAR };
  struct Offer {
    uint8_t kind;
    uint16_t cost;
    uint16_t length;    // the longest it reaches in this form
    uint16_t position;  // near: place in the short list
    uint32_t distance;
  };

  Scan s_;
  unsigned max_chain_;
  unsigned nice_length_;
  std::size_t first_ = SIZE_MAX;
  std::vector<Node> nodes_;
  std::vector<Step> steps_;
  CandidateList candidates_;
  std::vector<Offer> offers_;
};

}  // namespace dezek::packing
