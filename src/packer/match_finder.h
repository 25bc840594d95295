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

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace dezek::packing {

// The finder's tables, kept from one pack() call to the next.
//
// Positions are stored as a base plus the buffer position, so they count
// along a stream.  A file that continues a solid stream gets the base at
// which its buffer's window lines up with the end of the previous buffer:
// what the previous file entered is found again, and its window need not
// be entered a second time.  Any other file gets a base above everything
// stored so far, so that what earlier files left reads as empty and the
// file packs the same whatever was packed before.
struct MatchTables {
  std::vector<uint32_t> head;     // by hash: newest stored position
  // By stored position modulo 65536: how far back the next older position
  // of the same hash lies (0: none within reach).  Distances need half the
  // room of positions, which keeps the tables in the processor's cache.
  std::vector<uint16_t> prev;
  std::vector<uint8_t> pair_low;  // by two-byte value: low byte of the newest stored position
  std::vector<uint32_t> head3;    // by hash of three bytes: newest stored position (planned parse only)
  uint32_t next_base = 1;         // 0 is never a stored position
  uint32_t stream_base = 0;       // the base for a buffer that continues the last one
  uint64_t stream = 0;            // which stream the tables last served (0: none)
};

class MatchFinder {
 public:
  static constexpr unsigned HASH_BITS = 16;

  // Enters the positions from `first_position` on.  With `continue_stream`
  // the buffer continues the one packed last with these tables (its window
  // is that buffer's last 65536 bytes), and only the positions that reach
  // across the join are entered again.  After a fresh start, positions
  // before `first_position` are left out: the window is all zeros, and its
  // last few hundred bytes already give every match that the rest would.
  MatchFinder(std::span<const uint8_t> buffer, std::size_t window_size, std::size_t first_position,
              bool continue_stream, MatchTables& tables);

  // Enters every position below `pos` into the chains (positions only move forward).
  void insert_before(std::size_t pos);

  // The buffer has grown, or its first `dropped` bytes were dropped so that
  // every position moved down by as many.  Positions stay what they were
  // along the stream, so the chains hold on.  When they are about to run
  // out of 32 bits, all stored positions are moved down together by a
  // multiple of 65536, which keeps every chain slot and every pair's low
  // byte; what falls below the move was out of reach already.
  void moved(std::span<const uint8_t> buffer, std::size_t dropped);

  // Calls visit(distance) for earlier positions within 65535 bytes whose
  // first four bytes hash like those at `pos`, nearest first, at most
  // `limit`, until visit returns false.  Four bytes, not three: a copy of
  // three bytes from afar costs about what three literals cost, and
  // chains of four-byte hashes waste fewer steps on such candidates.
  template <class Visit>
  void for_each_chained(std::size_t pos, unsigned limit, Visit&& visit) const {
    if (pos + 4 > buffer_.size()) return;
    const uint32_t here = base_ + static_cast<uint32_t>(pos);
    const uint16_t* const prev = prev_.data();
    const uint32_t base = base_;
    uint32_t candidate = head_[hash4(pos)];
    // Positions at or after `pos` are passed over: a plan may have entered
    // positions beyond the one searched now.
    for (unsigned n = 0; n < limit && candidate >= base;) {
      // The next link is loaded before this candidate is looked at: the
      // walk waits on memory, and this way two loads are under way at once.
      const uint32_t step = prev[candidate & 0xFFFF];
      if (candidate < here) {
        const uint32_t distance = here - candidate;
        if (distance > 65535) break;
        if (!visit(distance)) return;
        ++n;
      }
      // A step that leads before this buffer's base ends the chain (and
      // never wraps below zero, after the positions were moved down).
      if (step == 0 || step > candidate - base) break;
      candidate -= step;
    }
  }

  // Distance to the last earlier position with the same two bytes when it
  // is at most 256 bytes back, or 0.
  uint32_t near_pair_distance(std::size_t pos) const;

  // Keeps a table of three-byte sequences from now on, of 2^bits entries.
  void keep_triples(unsigned bits);
  // Distance to the newest earlier position whose three bytes hash like
  // those at `pos`, within 65535 bytes, or 0.
  uint32_t triple_distance(std::size_t pos) const {
    if (head3_ == nullptr || pos + 3 > buffer_.size()) return 0;
    const uint32_t candidate = (*head3_)[hash3(pos)];
    const uint32_t here = base_ + static_cast<uint32_t>(pos);
    if (candidate < base_ || candidate >= here || here - candidate > 65535) return 0;
    return here - candidate;
  }

  // Bytes from `pos` on that a copy from `distance` back reproduces, at most
  // `limit` (which must not reach past the buffer).  A copy that overlaps
  // its own output repeats the bytes just written, which is exactly what
  // comparing the buffer with itself finds.
  unsigned match_length(std::size_t pos, uint32_t distance, unsigned limit) const {
    const uint8_t* here = buffer_.data() + pos;
    const uint8_t* there = here - distance;
    unsigned n = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; n + 8 <= limit; n += 8) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, here + n, 8);
        std::memcpy(&b, there + n, 8);
        if (a != b) return n + static_cast<unsigned>(std::countr_zero(a ^ b)) / 8;
      }
    }
    while (n < limit && here[n] == there[n]) ++n;
    return n;
  }

  // Whether the two bytes at `pos` are those `distance` back (both must lie
  // in the buffer): the test every copy of two bytes or more passes.
  bool pair_matches(std::size_t pos, uint32_t distance) const {
    uint16_t a;
    uint16_t b;
    std::memcpy(&a, buffer_.data() + pos, 2);
    std::memcpy(&b, buffer_.data() + pos - distance, 2);
    return a == b;
  }

  std::size_t size() const { return buffer_.size(); }
  uint8_t at(std::size_t pos) const { return buffer_[pos]; }

 private:
  uint32_t hash4(std::size_t pos) const {
    uint32_t v;
    std::memcpy(&v, buffer_.data() + pos, 4);
    return (v * 2654435761u) >> (32 - HASH_BITS);
  }

  // Three bytes are all a triple has: at the end of the data a fourth one
  // is not there to be read.
  uint32_t hash3(std::size_t pos) const {
    const uint8_t* p = buffer_.data() + pos;
    const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    return (v * 2654435761u) >> triple_shift_;
  }

  void note_extent();

  std::span<const uint8_t> buffer_;
  MatchTables& tables_;
  std::size_t window_size_;
  std::vector<uint32_t>& head_;
  std::vector<uint16_t>& prev_;
  // Only the low byte of a pair's position is kept: that names it exactly
  // when it is near enough to matter, and the bytes found there tell
  // whether it was.  A table a quarter the size stays in cache.
  std::vector<uint8_t>& pair_low_;
  std::vector<uint32_t>* head3_ = nullptr;
  unsigned triple_shift_ = 32 - HASH_BITS;
  uint32_t base_ = 0;
  std::size_t inserted_ = 0;
};

}  // namespace dezek::packing
