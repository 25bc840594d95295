#include "packer/match_finder.h"

#include <algorithm>

namespace dezek::packing {

MatchFinder::MatchFinder(std::span<const uint8_t> buffer, std::size_t window_size, std::size_t first_position,
                         bool continue_stream, MatchTables& tables)
    : buffer_(buffer), head_(tables.head), prev_(tables.prev), pair_low_(tables.pair_low) {
  const uint64_t size = buffer.size();
  if (continue_stream && uint64_t{tables.stream_base} + size < 0xFFFFFFFFu) {
    base_ = tables.stream_base;
    // The last positions of the previous buffer had too few bytes after
    // them to be entered; now they have the new file's.
    inserted_ = window_size - 3;
  } else {
    if (head_.empty() || uint64_t{tables.next_base} + size >= 0xFFFFFFFFu) {
      head_.assign(65536, 0);
      prev_.assign(65536, 0);
      tables.next_base = 1;
    }
    pair_low_.assign(65536, 0);
    base_ = tables.next_base;
    inserted_ = first_position;
  }
  tables.next_base = std::max<uint32_t>(tables.next_base, base_ + static_cast<uint32_t>(size));
  tables.stream_base = base_ + static_cast<uint32_t>(size - window_size);
}

void MatchFinder::insert_before(std::size_t pos) {
  for (; inserted_ < pos; ++inserted_) {
    const std::size_t p = inserted_;
    const uint32_t stored = base_ + static_cast<uint32_t>(p);
    if (p + 1 < buffer_.size()) {
      pair_low_[static_cast<std::size_t>(buffer_[p]) << 8 | buffer_[p + 1]] = static_cast<uint8_t>(stored);
    }
    if (p + 4 <= buffer_.size()) {
      const uint32_t h = hash4(p);
      prev_[stored & 0xFFFF] = head_[h];
      head_[h] = stored;
    }
  }
}

uint32_t MatchFinder::near_pair_distance(std::size_t pos) const {
  if (pos + 2 > buffer_.size() || pos < 256) return 0;
  const uint8_t low = pair_low_[static_cast<std::size_t>(buffer_[pos]) << 8 | buffer_[pos + 1]];
  const uint32_t distance = static_cast<uint8_t>(static_cast<uint8_t>(base_ + pos) - low);
  const std::size_t candidate = pos - (distance == 0 ? 256 : distance);
  if (buffer_[candidate] != buffer_[pos] || buffer_[candidate + 1] != buffer_[pos + 1]) return 0;
  return static_cast<uint32_t>(pos - candidate);
}

}  // namespace dezek::packing
