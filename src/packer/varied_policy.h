// The varied token policy: a seeded random walk over every legal token that
// reproduces the data, steered in phases so that all code sets and token
// kinds occur.  Its output is often larger than its input; it exists to
// exercise decoders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "packer/token_choice.h"

namespace dezek::packing {

// Codes the buffer from `start` to the scan's stop and returns the position
// reached; the same seed and buffer give the same tokens.  A file packed in
// pieces starts each piece on the same seed.
std::size_t run_varied_policy(Scan scan, uint64_t seed, std::size_t start);

}  // namespace dezek::packing
