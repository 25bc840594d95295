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
      : s_(scan), max_chain_(max_chain), nice_length_(nice_length) {}

  // The steps from `pos`; `literal_bits` is the average cost of a literal.
  const std::vector<Step>& plan(std::size_t pos, double literal_bits);

 private:
  static constexpr std::size_t STRETCH = 2048;
  static constexpr std::size_t FIRST_STRETCH = 64;
  static constexpr float INFINITE = 3e38f;

  enum class Effect { none, push, far };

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
  };

  // Reaches position i + length from node i by a literal (distance 0) or a
  // copy, if that is cheaper than the best way found so far.
  void relax(std::size_t i, unsigned length, double cost, uint32_t distance, const Node& node, Effect effect);
  // The near, long and far forms of a copy of `length` bytes from `distance` back.
  void copy(std::size_t i, unsigned length, uint32_t distance, const Node& node, double short_flag,
            double long_flag);

  Scan s_;
  unsigned max_chain_;
  unsigned nice_length_;
  std::size_t first_ = SIZE_MAX;
  std::vector<Node> nodes_;
  std::vector<Step> steps_;
  CandidateList candidates_;
};

}  // namespace dezek::packing
