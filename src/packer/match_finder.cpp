#include "packer/match_finder.h"

namespace dezek::packing {

MatchFinder::MatchFinder(std::span<const uint8_t> buffer)
    : buffer_(buffer), head_(65536, NONE), prev_(65536, NONE), pair_head_(65536, NONE) {}

void MatchFinder::insert_before(std::size_t pos) {
  for (; inserted_ < pos; ++inserted_) {
    const std::size_t p = inserted_;
    if (p + 1 < buffer_.size()) {
      pair_head_[static_cast<std::size_t>(buffer_[p]) << 8 | buffer_[p + 1]] = static_cast<uint32_t>(p);
    }
    if (p + 3 <= buffer_.size()) {
      const uint32_t h = hash3(p);
      prev_[p & 0xFFFF] = head_[h];
      head_[h] = static_cast<uint32_t>(p);
    }
  }
}

uint32_t MatchFinder::pair_distance(std::size_t pos) const {
  if (pos + 2 > buffer_.size()) return 0;
  const uint32_t candidate = pair_head_[static_cast<std::size_t>(buffer_[pos]) << 8 | buffer_[pos + 1]];
  if (candidate == NONE || candidate >= pos || pos - candidate > 65535) return 0;
  return static_cast<uint32_t>(pos - candidate);
}

}  // namespace dezek::packing
