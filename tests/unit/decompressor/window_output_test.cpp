/*
 * Checks the steps that put decoded bytes into the 64 KiB circular window and hand them on to the
 * write callback. The literal and match tests set window_pos, write through put_byte or
 * copy_match, then inspect the window and the 16-bit position that wraps with it. The flush tests
 * instead place flushed_pos and window_pos by hand and look at the offsets and counts the callback
 * received. The bytes between those two positions, taken modulo 65536, are the ones still waiting
 * to be written.
 */
#include "decompressor/window_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace dezek::test {
namespace {

class WindowOutputTest : public DecoderTest {
 protected:
  // One write as an offset from the window's start, so a test can tell which part of the window
  // was handed over without looking at its bytes.
  struct Call {
    std::size_t offset;
    uint16_t count;
  };
  // Replaces the callback after SetUp has already attached the decoder, so the tests rely on the
  // decoder using the current value of write_. Pass a negative result to play a failing write.
  void record_writes(int result = 0) {
    write_ = [this, result](const uint8_t* buffer, uint16_t count) {
      calls_.push_back(Call{static_cast<std::size_t>(buffer - area_.window), count});
      return result;
    };
  }
  std::vector<Call> calls_;
};

TEST_F(WindowOutputTest, LiteralAdvancesAndWrapsAtTheWindowEnd) {
  d_.window_pos = 65535;
  const int64_t before = d_.dest_remaining;
  put_byte(d_, 0x42);
  EXPECT_EQ(area_.window[65535], 0x42);
  EXPECT_EQ(d_.window_pos, 0);
  EXPECT_EQ(d_.dest_remaining, before - 1);
}

// Source and target overlap here, so bytes written early in a copy must be read again later in it.
// With "abc" at 14 to 16, distance 3 and length 8 write 17 to 24, and from 20 on the source is the
// copy's own output.
TEST_F(WindowOutputTest, ShortDistanceRepeatsTheLastBytes) {
  preload_window("xA");
  const int64_t before = d_.dest_remaining;
  copy_match(d_, 1, 5);
  EXPECT_EQ(window_text(0), "xAAAAAA");
  EXPECT_EQ(d_.dest_remaining, before - 5);
  copy_match(d_, 3, 7);
  EXPECT_EQ(window_text(0), "xAAAAAAAAAAAAA");
  preload_window("abc");
  copy_match(d_, 3, 8);
  EXPECT_EQ(window_text(14), "abcabcabcab");
}

// With distance 0 each byte is copied onto itself, but the position still moves on by the length,
// from 1 to 5.
TEST_F(WindowOutputTest, DistanceZeroLeavesTheWindowAsItWas) {
  preload_window("hello");
  d_.window_pos = 1;
  copy_match(d_, 0, 4);
  EXPECT_EQ(d_.window_pos, 5);
  EXPECT_EQ(window_text(0), "hello");
}

TEST_F(WindowOutputTest, SourceAndTargetWrapSeparately) {
  // Target across the end: written at 65534, 65535, 0, 1.
  std::memcpy(area_.window + 65434, "wxyz", 4);
  d_.window_pos = 65534;
  copy_match(d_, 100, 4);  // source 65434
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area_.window) + 65534, 2), "wx");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area_.window), 2), "yz");
  EXPECT_EQ(d_.window_pos, 2);

  // Source across the end: the distance-65535 source is just ahead of the target.
  area_.window[65533] = '1';
  area_.window[65534] = '2';
  area_.window[65535] = '3';
  area_.window[0] = '4';
  area_.window[1] = '5';
  area_.window[2] = '6';
  d_.window_pos = 65533;
  // Each byte is read one place ahead of where it goes, so the run shifts down by one: 65533 to
  // 65535 become 2, 3, 4, and 0 and 1 become 5, 6. Position 2 is only read and keeps its 6.
  copy_match(d_, 65535, 5);  // source 65534, 65535, 0, 1, 2
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area_.window) + 65533, 3), "234");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area_.window), 3), "566");
}

// The copy must give exactly what a byte-by-byte copy gives, wherever the
// source and target lie.
TEST_F(WindowOutputTest, EveryCopyEqualsTheByteByByteCopy) {
  // The fixed seed makes a failing combination repeatable.
  std::mt19937 random(7);
  std::vector<uint8_t> start(WINDOW_SIZE);
  for (uint8_t& byte : start) byte = static_cast<uint8_t>(random());
  // From 65270 the longest copy, 266 bytes, ends exactly at the window's end; later positions make
  // it wrap.
  const unsigned positions[] = {0, 1, 300, 32768, 65254, 65262, 65270, 65400, 65530, 65535};
  // Distances close to 65536 put the source just ahead of the target: 65528 is 8 bytes ahead,
  // 65529 is 7.
  const unsigned distances[] = {0,   1,   2,   3,     7,     8,     9,     15,    16,    100,
                                265, 266, 300, 32768, 65270, 65520, 65521, 65528, 65529, 65535};
  const unsigned lengths[] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 15, 16, 17, 31, 100, 266};
  std::vector<uint8_t> expected(WINDOW_SIZE);
  for (const unsigned pos : positions) {
    for (const unsigned distance : distances) {
      for (const unsigned length : lengths) {
        // Both windows start afresh for each combination, and the whole window is compared, so a
        // stray write outside the target shows too.
        std::memcpy(area_.window, start.data(), WINDOW_SIZE);
        expected = start;
        for (unsigned i = 0; i < length; ++i)
          expected[(pos + i) & 0xFFFF] = expected[(pos - distance + i) & 0xFFFF];
        d_.window_pos = static_cast<uint16_t>(pos);
        copy_match(d_, static_cast<uint16_t>(distance), static_cast<uint16_t>(length));
        ASSERT_EQ(d_.window_pos, (pos + length) & 0xFFFF);
        ASSERT_EQ(std::memcmp(area_.window, expected.data(), WINDOW_SIZE), 0)
            << "pos " << pos << " distance " << distance << " length " << length;
      }
    }
  }
}

TEST_F(WindowOutputTest, FlushHandsOverTheWaitingBytesOnce) {
  record_writes();
  state().flushed_pos = 100;
  d_.window_pos = 400;
  ASSERT_EQ(flush_window(d_), 0);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].offset, 100u);
  EXPECT_EQ(calls_[0].count, 300);
  EXPECT_EQ(state().flushed_pos, 400);

  // Nothing waiting: still one call, with a count of 0.
  ASSERT_EQ(flush_window(d_), 0);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].offset, 400u);
  EXPECT_EQ(calls_[1].count, 0);
}

TEST_F(WindowOutputTest, FlushAcrossTheWrapWritesTailThenStart) {
  struct Case {
    uint16_t flushed, window_pos;
    uint16_t tail_count, start_count;
  };
  // The tail count is 65536 - flushed, as in 65536 - 65000 = 536. When window_pos is 0 the second
  // call is still made, with a count of 0.
  const Case cases[] = {{65000, 300, 536, 300}, {65266, 0, 270, 0}, {1, 0, 65535, 0}};
  for (const Case& c : cases) {
    calls_.clear();
    record_writes();
    state().flushed_pos = c.flushed;
    d_.window_pos = c.window_pos;
    ASSERT_EQ(flush_window(d_), 0);
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].offset, c.flushed);
    EXPECT_EQ(calls_[0].count, c.tail_count);
    EXPECT_EQ(calls_[1].offset, 0u);
    EXPECT_EQ(calls_[1].count, c.start_count);
    EXPECT_EQ(state().flushed_pos, c.window_pos);
  }
}

TEST_F(WindowOutputTest, FailedWriteLeavesFlushedPosition) {
  record_writes(-1);
  state().flushed_pos = 65000;
  d_.window_pos = 10;
  EXPECT_EQ(flush_window(d_), -1);
  EXPECT_EQ(state().flushed_pos, 65000);
  EXPECT_EQ(calls_.size(), 1u);  // no second call after a failure

  calls_.clear();
  // Here the five waiting bytes, 5 to 9, lie in one run, so the failure comes from the unwrapped
  // path.
  state().flushed_pos = 5;
  EXPECT_EQ(flush_window(d_), -1);
  EXPECT_EQ(state().flushed_pos, 5);
}

TEST_F(WindowOutputTest, WindowIsNearlyFullBelow272FreeBytes) {
  struct Case {
    uint16_t flushed, window_pos;
    bool nearly_full;
  };
  // free = (flushed - window_pos) modulo 65536; equal positions mean all flushed.
  const Case cases[] = {{0, 0, false},      {0, 65264, false},  {0, 65265, true},
                        {100, 100, false},  {100, 99, true},    {100, 65364, false},
                        {100, 65365, true}, {1000, 728, false}, {1000, 729, true}};
  for (const Case& c : cases) {
    state().flushed_pos = c.flushed;
    d_.window_pos = c.window_pos;
    EXPECT_EQ(window_nearly_full(d_), c.nearly_full) << c.flushed << " " << c.window_pos;
  }
}

}  // namespace
}  // namespace dezek::test
