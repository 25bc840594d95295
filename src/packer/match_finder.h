// Match search over the decoder's window as a straight buffer.
//
// The decoder copies from a 64 KiB circular window.  The encoder lays the
// window out as one linear buffer instead: the 65536 bytes the window holds
// when the file starts (oldest first: zeros after a fresh start, the earlier
// files of a solid archive otherwise), followed by the file itself.  A
// match at distance D (1 to 65536, where 65536 is the decoder's distance 0)
// from buffer position p then reads position p - D, also when it reaches
// back before the file or overlaps its own output, and no index wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dezek::packing {

class MatchFinder {
 public:
  explicit MatchFinder(std::span<const uint8_t> buffer);

  // Enters every position below `pos` into the chains (positions only move forward).
  void insert_before(std::size_t pos);

  // Calls visit(distance) for earlier positions within 65535 bytes whose
  // first three bytes hash like those at `pos`, nearest first, at most `limit`.
  template <class Visit>
  void for_each_chained(std::size_t pos, unsigned limit, Visit&& visit) const {
    if (pos + 3 > buffer_.size()) return;
    uint32_t candidate = head_[hash3(pos)];
    for (unsigned n = 0; n < limit && candidate != NONE && candidate < pos; ++n) {
      const std::size_t distance = pos - candidate;
      if (distance > 65535) break;
      visit(static_cast<uint32_t>(distance));
      const uint32_t next = prev_[candidate & 0xFFFF];
      if (next >= candidate) break;  // the slot was reused by a newer position
      candidate = next;
    }
  }

  // Distance to the last earlier position with the same two bytes, or 0.
  uint32_t pair_distance(std::size_t pos) const;

  // Bytes from `pos` on that a copy from `distance` back reproduces, at most `limit`.
  unsigned match_length(std::size_t pos, uint32_t distance, unsigned limit) const {
    const uint8_t* here = buffer_.data() + pos;
    const uint8_t* there = here - distance;
    unsigned n = 0;
    while (n < limit && here[n] == there[n]) ++n;
    return n;
  }

  std::size_t size() const { return buffer_.size(); }
  uint8_t at(std::size_t pos) const { return buffer_[pos]; }

 private:
  static constexpr uint32_t NONE = 0xFFFFFFFF;
  uint32_t hash3(std::size_t pos) const {
    const uint32_t v = static_cast<uint32_t>(buffer_[pos]) << 16 |
                       static_cast<uint32_t>(buffer_[pos + 1]) << 8 | buffer_[pos + 2];
    return (v * 2654435761u) >> 16;
  }

  std::span<const uint8_t> buffer_;
  std::vector<uint32_t> head_;       // by hash: newest position
  std::vector<uint32_t> prev_;       // by position modulo 65536: the next older one
  std::vector<uint32_t> pair_head_;  // by two-byte value: newest position
  std::size_t inserted_ = 0;
};

}  // namespace dezek::packing
