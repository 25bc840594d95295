// The token policy of real compression: a lazily evaluated parse over hash
// chains that prices every legal coding of every candidate in the model's
// current state, or, with PackOptions::planned, the parse of each stretch
// planned as a whole (planner.h) and written in the exact state.
#pragma once

#include <cstddef>

#include "packer/packer.h"
#include "packer/token_choice.h"

namespace dezek::packing {

// Codes the buffer from `start` to its end.
void run_real_policy(Scan scan, const PackOptions& options, std::size_t start);

}  // namespace dezek::packing
