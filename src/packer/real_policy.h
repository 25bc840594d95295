// The token policy of real compression: a lazily evaluated parse over hash
// chains that prices every legal coding of every candidate in the model's
// current state, or, with PackOptions::planned, the parse of each stretch
// planned as a whole (planner.h) and written in the exact state.
#pragma once

#include <cstddef>

#include "packer/packer.h"
#include "packer/token_choice.h"

namespace dezek::packing {

// What the policy learns of the data and keeps from one piece of a file to
// the next: the running average cost of a literal.
struct RealPolicyMemory {
  double literal_bits = 6.0;
};

// Codes the buffer from `start` to the scan's stop and returns the position
// reached.
std::size_t run_real_policy(Scan scan, const PackOptions& options, std::size_t start,
                            RealPolicyMemory& memory);

}  // namespace dezek::packing
