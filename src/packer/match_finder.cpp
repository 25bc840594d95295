#include "packer/match_finder.h"

#include <algorithm>

namespace dezek::packing {

MatchFinder::MatchFinder(std::span<const uint8_t> buffer, std::size_t window_size, std::size_t first_position,
                         bool continue_stream, MatchTables& tables)
    : buffer_(buffer),
      tables_(tables),
      window_size_(window_size),
      head_(tables.head),
      prev_(tables.prev),
      pair_low_(tables.pair_low) {
  const uint64_t size = buffer.size();
  if (continue_stream && uint64_t{tables.stream_base} + size < 0xFFFFFFFFu) {
    base_ = tables.stream_base;
    // The last positions of the previous buffer had too few bytes after
    // them to be entered; now they have the new file's.
    inserted_ = window_size - 3;
  } else {
    if (head_.empty() || uint64_t{tables.next_base} + size >= 0xFFFFFFFFu) {
      head_.assign(std::size_t{1} << HASH_BITS, 0);
      prev_.assign(65536, 0);
      if (!tables.head3.empty()) tables.head3.assign(tables.head3.size(), 0);
      tables.next_base = 1;
    }
    pair_low_.assign(65536, 0);
    base_ = tables.next_base;
    inserted_ = first_position;
  }
  note_extent();
}

void MatchFinder::note_extent() {
  const auto size = static_cast<uint32_t>(buffer_.size());
  tables_.next_base = std::max<uint32_t>(tables_.next_base, base_ + size);
  tables_.stream_base = base_ + size - static_cast<uint32_t>(window_size_);
}

void MatchFinder::moved(std::span<const uint8_t> buffer, std::size_t dropped) {
  buffer_ = buffer;
  base_ += static_cast<uint32_t>(dropped);
  inserted_ -= dropped;
  // Room for a few more pieces before the next check.
  constexpr uint64_t HEADROOM = uint64_t{1} << 28;
  if (uint64_t{base_} + buffer_.size() + HEADROOM >= 0xFFFFFFFFu) {
    const uint32_t shift = (base_ - 1) & ~uint32_t{0xFFFF};
    const auto lower = [shift](uint32_t& stored) { stored = stored > shift ? stored - shift : 0; };
    for (uint32_t& stored : head_) lower(stored);
    for (uint32_t& stored : tables_.head3) lower(stored);
    base_ -= shift;
    tables_.next_base = base_;
  }
  note_extent();
}

void MatchFinder::insert_before(std::size_t pos) {
  if (inserted_ >= pos) return;
  // Raw pointers: the byte stores into pair_low could otherwise alias the
  // vectors' own pointers and have them reloaded at every position.
  const uint8_t* const bytes = buffer_.data();
  const std::size_t size = buffer_.size();
  uint32_t* const head = head_.data();
  uint16_t* const prev = prev_.data();
  uint8_t* const pair_low = pair_low_.data();
  uint32_t* const head3 = head3_ != nullptr ? head3_->data() : nullptr;
  std::size_t p = inserted_;
  const uint32_t base = base_;
  // Every position but the last three of the buffer has four bytes.
  const std::size_t full = std::min(pos, size >= 3 ? size - 3 : 0);
  for (; p < full; ++p) {
    const uint32_t stored = base + static_cast<uint32_t>(p);
    uint32_t v;
    std::memcpy(&v, bytes + p, 4);
    pair_low[static_cast<std::size_t>(bytes[p]) << 8 | bytes[p + 1]] = static_cast<uint8_t>(stored);
    if (head3 != nullptr) head3[((v & 0xFFFFFFu) * 2654435761u) >> triple_shift_] = stored;
    const uint32_t h = (v * 2654435761u) >> (32 - HASH_BITS);
    const uint32_t step = stored - head[h];
    prev[stored & 0xFFFF] = static_cast<uint16_t>(step <= 65535 ? step : 0);
    head[h] = stored;
  }
  for (; p < pos; ++p) {
    const uint32_t stored = base + static_cast<uint32_t>(p);
    if (p + 1 < size) pair_low[static_cast<std::size_t>(bytes[p]) << 8 | bytes[p + 1]] = static_cast<uint8_t>(stored);
  }
  inserted_ = p;
}

void MatchFinder::keep_triples(unsigned bits) {
  if (head3_ != nullptr && triple_shift_ == 32 - bits) return;
  triple_shift_ = 32 - bits;
  head3_ = &tables_.head3;
  // What other streams left is older than this buffer's base and reads as
  // empty, as in the other tables.
  if (head3_->size() != std::size_t{1} << bits) head3_->assign(std::size_t{1} << bits, 0);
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
