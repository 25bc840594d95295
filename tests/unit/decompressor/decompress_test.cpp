#include "decompressor/decompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "decompressor/decoder.h"
#include "test_support.h"

namespace dezek::test {
namespace {

// Runs decompress_file over one work area, feeding packed bytes in full
// requests and recording every callback call.
class DecompressTest : public WorkAreaTest {
 protected:
  struct Write {
    std::size_t offset;  // in the window
    uint16_t count;
    bool operator==(const Write&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Write& w) {
      return out << "{" << w.offset << ", " << w.count << "}";
    }
  };
  using Writes = std::vector<Write>;

  int run(const std::vector<uint8_t>& packed, uint32_t unpacked_size, bool continue_solid = false) {
    packed_ = packed;
    read_from_ = 0;
    reads_.clear();
    writes_.clear();
    output_.clear();
    return decompress_file(area_, unpacked_size, read_, write_, continue_solid);
  }

  std::vector<uint8_t> packed_;
  std::size_t read_from_ = 0;
  int read_result_override_ = 0;  // -1: fail the read numbered read_fail_at_
  std::size_t read_fail_at_ = 0;
  int write_result_ = 0;
  std::vector<uint16_t> reads_;
  std::vector<Write> writes_;
  std::string output_;

  ReadCallback read_ = [this](uint8_t* buffer, uint16_t count) {
    reads_.push_back(count);
    if (read_result_override_ == -1 && reads_.size() == read_fail_at_) return -1;
    const std::size_t n = std::min<std::size_t>(count, packed_.size() - read_from_);
    if (n != 0) std::memcpy(buffer, packed_.data() + read_from_, n);
    read_from_ += n;
    return static_cast<int>(n);
  };
  WriteCallback write_ = [this](const uint8_t* buffer, uint16_t count) {
    writes_.push_back(Write{static_cast<std::size_t>(buffer - area_.window), count});
    output_.append(reinterpret_cast<const char*>(buffer), count);
    return write_result_;
  };
};

// Appends a match to `text` as a byte-by-byte copy.
void append_match(std::string& text, std::size_t distance, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) text += text[text.size() - distance];
}

// 'x' once and then 10-byte repeats of it: a literal, a short match of
// length 10 at distance 1, two repeat codes, then repeat bits.
std::vector<uint8_t> x_run(unsigned ten_byte_tokens, bool first_a_five = false) {
  StreamBuilder b;
  b.flags("1");
  b.code(H3, 'x');
  if (first_a_five) {
    b.flags("00");
    b.code(S0, 3);  // length 5
    b.code(H4, 0);  // distance 1
  }
  b.flags("00");
  b.code(S0, 8);  // length 10
  b.code(H4, 0);
  for (unsigned i = 1; i < ten_byte_tokens; ++i) {
    b.flags("00");
    b.bits(i <= 2 ? code_string(S0, 9) : "1");
  }
  return b.finish();
}

// The literal `byte` of a fresh start, then a match of 10 at distance 1
// and `repeats` repeats of it: 11 + 10 * repeats bytes of `byte`.
void add_run(StreamBuilder& b, uint8_t byte, int repeats) {
  b.flags("1");
  b.code(H3, byte);
  b.flags("00");
  b.code(S0, 8);
  b.code(H4, 0);
  for (int i = 0; i < repeats; ++i) {
    b.flags("00");
    b.bits(i < 2 ? code_string(S0, 9) : "1");
  }
}

TEST_F(DecompressTest, EmptyFileCallsNothingButStillResets) {
  std::memset(area_.state, 0x5C, sizeof(DecoderState));
  std::memset(area_.window, 0x5C, WINDOW_SIZE);
  EXPECT_EQ(run({}, 0), DECODE_OK);
  EXPECT_TRUE(reads_.empty());
  EXPECT_TRUE(writes_.empty());
  EXPECT_EQ(area_.state->literal_rank_avg, 0x3500);
  EXPECT_EQ(area_.state->flushed_pos, 0);
  EXPECT_TRUE(std::all_of(area_.window, area_.window + WINDOW_SIZE, [](uint8_t b) { return b == 0; }));
}

TEST_F(DecompressTest, EmptyContinuationKeepsStateButLeavesLiteralMode) {
  reset_decoder_state(*area_.state);
  area_.state->literal_rank_avg = 0x1234;
  area_.state->literal_mode = 1;
  area_.window[7] = 0x77;
  EXPECT_EQ(run({}, 0, true), DECODE_OK);
  EXPECT_TRUE(reads_.empty());
  EXPECT_EQ(area_.state->literal_rank_avg, 0x1234);
  EXPECT_EQ(area_.state->literal_mode, 0);
  EXPECT_EQ(area_.window[7], 0x77);
}

TEST_F(DecompressTest, OneByteFile) {
  StreamBuilder b;
  b.flags("1");  // a literal: both weights start at 128
  b.code(H3, 'A');
  EXPECT_EQ(run(b.finish(), 1), DECODE_OK);
  EXPECT_EQ(reads_, std::vector<uint16_t>{8192});
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].offset, 0u);
  EXPECT_EQ(output_, "A");
  EXPECT_EQ(area_.state->flushed_pos, 1);
}

TEST_F(DecompressTest, StreamEndingExactlyOnAByteBoundaryIsWhole) {
  BitWriter bits;
  bits.put_code(H4, 1);   // flag byte 0xFF
  bits.put_code(H3, 80);  // 11 bits
  ASSERT_EQ(bits.bit_count(), 16u);
  EXPECT_EQ(run(bits.bytes(), 1), DECODE_OK);
  EXPECT_EQ(output_, "P");
}

TEST_F(DecompressTest, EveryTokenKind) {
  StreamBuilder b;
  for (const char c : std::string("abcd")) {
    b.flags("1");
    b.literal_code(static_cast<uint8_t>(c));
  }
  b.flags("00");  // short match: code 1 (length 3) at list position 2 (distance 3)
  b.code(S0, 1);
  b.code(H4, 2);
  b.flags("01");  // long match: U8 symbol 0 (length 3, +8 at distance <= 256), distance 0*128 + 5
  b.code(U8, 0);
  b.code(H2, 0);
  b.value(5, 7);
  b.flags("00");  // code 10: the most recent distance (5), H0 symbol 1 (length 3)
  b.code(S0, 10);
  b.code(H0, 1);
  b.flags("1");
  b.literal_code('!');
  std::string expected = "abcd";
  append_match(expected, 3, 3);
  append_match(expected, 5, 11);
  append_match(expected, 5, 3);
  expected += "!";
  EXPECT_EQ(run(b.finish(), static_cast<uint32_t>(expected.size())), DECODE_OK);
  EXPECT_EQ(output_, expected);
}

TEST_F(DecompressTest, LiteralModeBeginsWhereAFlagByteEndsAfterSixteenLiterals) {
  StreamBuilder b;
  b.flags("1");
  b.code(H3, 'A');
  for (int i = 1; i < 24; ++i) {  // the 24th ends the third flag byte
    b.flags("1");
    b.code(H3, 0);
  }
  b.code(H3, 'B' + 1);                // literal mode: ranks are symbols less one
  b.code(H3, 1);                      // 'A'
  b.bits(code_string(H3, 0) + "00");  // escape match of length 3 ...
  b.code(H4, 0);
  b.value(2, 5);                     // ... at distance 2
  b.bits(code_string(H3, 0) + "1");  // escape: back to flag bits
  b.flags("1");
  b.code(H3, 0);
  const std::string expected = std::string(24, 'A') + "B" + "A" + "BAB" + "A";
  EXPECT_EQ(run(b.finish(), static_cast<uint32_t>(expected.size())), DECODE_OK);
  EXPECT_EQ(output_, expected);
  EXPECT_EQ(area_.state->literal_mode, 0);
}

TEST_F(DecompressTest, FirstFlushComesWhenFewerThan272BytesAreFree) {
  // Passes start at window positions 0, 1, 11, 21, ...; the first at 65265
  // or more is 65271.  At the end 70001 mod 65536 = 4465.
  EXPECT_EQ(run(x_run(7000), 70001), DECODE_OK);
  EXPECT_EQ(writes_, (Writes{{0, 65271}, {65271, 265}, {0, 4465}}));
  EXPECT_EQ(output_, std::string(70001, 'x'));
}

TEST_F(DecompressTest, OutputEndingAtPositionZeroEndsWithAnEmptyWrite) {
  // 1 + 5 + 10 * 6553 = 65536 bytes; passes start at 6, 16, ..., 65266.
  EXPECT_EQ(run(x_run(6553, true), 65536), DECODE_OK);
  ASSERT_EQ(writes_.size(), 3u);
  EXPECT_EQ(writes_[0].count, 65266);
  EXPECT_EQ(writes_[1].offset, 65266u);
  EXPECT_EQ(writes_[1].count, 270);
  EXPECT_EQ(writes_[2].offset, 0u);
  EXPECT_EQ(writes_[2].count, 0);
  EXPECT_EQ(output_.size(), 65536u);
  EXPECT_EQ(area_.state->flushed_pos, 0);
}

TEST_F(DecompressTest, ContinuationCarriesStateAndWindow) {
  StreamBuilder first;
  add_run(first, 'x', 99);
  ASSERT_EQ(run(first.finish(), 1001), DECODE_OK);
  ASSERT_EQ(area_.state->flushed_pos, 1001);

  StreamBuilder second = first.next_file();
  // The repeat state starts over, but the last match (10 at distance 1) is kept.
  for (int i = 0; i < 7000; ++i) {
    second.flags("00");
    second.bits(i < 2 ? code_string(S0, 9) : "1");
  }
  EXPECT_EQ(run(second.finish(), 70000, true), DECODE_OK);
  // Counted from 1001, the window is first more than 65264 bytes full at
  // position 1001 + 65270 = 735 (after the wrap).
  EXPECT_EQ(writes_, (Writes{{1001, 64535}, {0, 735}, {735, 4730}}));
  EXPECT_EQ(output_, std::string(70000, 'x'));
}

TEST_F(DecompressTest, ContinuationKeepsTheLiteralRanks) {
  StreamBuilder first;
  first.flags("1");
  first.code(H3, 'Q');
  ASSERT_EQ(run(first.finish(), 1), DECODE_OK);
  StreamBuilder second = first.next_file();
  second.flags("1");
  second.code(H3, 0);
  EXPECT_EQ(run(second.finish(), 1, true), DECODE_OK);
  EXPECT_EQ(output_, "Q");

  StreamBuilder fresh;
  fresh.flags("1");
  fresh.code(H3, 0);
  EXPECT_EQ(run(fresh.finish(), 1, false), DECODE_OK);  // rank 0 is byte 0 again
  EXPECT_EQ(output_, std::string(1, '\0'));
}

// A fresh start clears only the part of the window earlier files used; a
// match at distance 0 reads what is there, which must be zeros, not the
// bytes of a file before: whether it stayed short or wrapped the window,
// ended sound or was cut short (its stream ran out before its size), and
// was decoded in one call or in steps.
TEST_F(DecompressTest, FreshStartReadsZerosWhereEarlierFilesWrote) {
  const struct {
    int repeats;
    bool cut;
    bool in_steps;
  } cases[] = {
      {0, false, false}, {7000, false, false}, {0, true, false}, {7000, true, false},
      {0, false, true},  {7000, false, true},  {0, true, true},  {7000, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.repeats << " repeats" << (c.cut ? ", cut short" : "")
                                    << (c.in_steps ? ", in steps" : ""));
    StreamBuilder first;
    add_run(first, 'Q', c.repeats);
    const auto first_size = static_cast<uint32_t>(11 + 10 * c.repeats);
    const uint32_t claimed = c.cut ? first_size + 100000 : first_size;
    const int ending = c.cut ? DECODE_OVERRUN : DECODE_OK;
    if (c.in_steps) {
      packed_ = first.finish();
      read_from_ = 0;
      output_.clear();
      FileSteps steps;
      begin_file_steps(steps, area_, claimed, read_, write_, false);
      int result = DECODE_MORE;
      while (result == DECODE_MORE) result = decode_step(steps);
      ASSERT_EQ(result, ending);
    } else {
      ASSERT_EQ(run(first.finish(), claimed), ending);
    }
    ASSERT_GE(output_.size(), first_size);
    ASSERT_EQ(output_.substr(0, first_size), std::string(first_size, 'Q'));
    StreamBuilder fresh;
    fresh.flags("01");  // a long match: U8 symbol 0, distance rank 0, low bits 0
    fresh.code(U8, 0);
    fresh.code(H2, 0);
    fresh.value(0, 7);
    EXPECT_EQ(run(fresh.finish(), 11, false), DECODE_OK);
    EXPECT_EQ(output_, std::string(11, '\0'));
    EXPECT_EQ(area_.state->window_used, 11u);
  }
}

// Per cycle: a new letter, a 2-byte match repeating it (code 0 keeps
// short_length_avg at 0, so S0 stays in use), two repeat codes and a
// varying number of repeat bits.  `expected` gets the unpacked bytes.
std::vector<uint8_t> cycling_letters(int cycles, std::string& expected) {
  StreamBuilder b;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const auto c = static_cast<uint8_t>('a' + cycle % 26);
    b.flags("1");
    b.literal_code(c);
    b.flags("00");
    b.bits(cycle == 0 ? "" : "0");  // the repeat bit that ends the previous run
    b.code(S0, 0);
    b.code(H4, 0);
    for (int i = 0; i < 2; ++i) {
      b.flags("00");
      b.code(S0, 9);
    }
    for (int i = 0; i < cycle % 23; ++i) {
      b.flags("00");
      b.bits("1");
    }
    expected += std::string(static_cast<std::size_t>(1 + 2 + 4 + 2 * (cycle % 23)), static_cast<char>(c));
  }
  return b.finish();
}

TEST_F(DecompressTest, PackedDataLongerThanTheBufferDecodesAcrossRefills) {
  std::string expected;
  const std::vector<uint8_t> packed = cycling_letters(3000, expected);
  ASSERT_GT(packed.size(), 2u * INPUT_BUFFER_SIZE);
  EXPECT_EQ(run(packed, static_cast<uint32_t>(expected.size())), DECODE_OK);
  EXPECT_EQ(output_.size(), expected.size());
  EXPECT_TRUE(output_ == expected);
  ASSERT_GE(reads_.size(), 3u);
  EXPECT_EQ(reads_[0], 8192);
  for (std::size_t i = 1; i < reads_.size(); ++i) EXPECT_GE(reads_[i], REFILL_THRESHOLD);
}

// Decoding in steps hands over the same bytes as one call, a window's worth
// at most per step, and a finished file stays finished.
TEST_F(DecompressTest, StepsGiveTheBytesOfOneCall) {
  std::string expected;
  packed_ = cycling_letters(6000, expected);
  ASSERT_GT(expected.size(), 2 * WINDOW_SIZE);
  FileSteps steps;
  begin_file_steps(steps, area_, static_cast<uint32_t>(expected.size()), read_, write_, false);
  int result = DECODE_MORE;
  int step_count = 0;
  while (result == DECODE_MORE) {
    const std::size_t before = output_.size();
    result = decode_step(steps);
    ++step_count;
    EXPECT_LE(output_.size() - before, WINDOW_SIZE);
  }
  EXPECT_EQ(result, DECODE_OK);
  EXPECT_GE(step_count, 3);
  EXPECT_TRUE(output_ == expected);
  EXPECT_EQ(decode_step(steps), DECODE_OK);
  EXPECT_EQ(output_.size(), expected.size());

  // Cut short, the steps end in an overrun after what was decoded.
  std::string whole;
  packed_ = cycling_letters(6000, whole);
  packed_.resize(packed_.size() / 2);
  read_from_ = 0;
  output_.clear();
  begin_file_steps(steps, area_, static_cast<uint32_t>(whole.size()), read_, write_, false);
  while ((result = decode_step(steps)) == DECODE_MORE) {
  }
  EXPECT_EQ(result, DECODE_OVERRUN);
  EXPECT_LT(output_.size(), whole.size());
  EXPECT_TRUE(whole.starts_with(output_));
}

TEST_F(DecompressTest, ReadFailureStopsDecoding) {
  const std::vector<uint8_t> packed = x_run(30000);
  ASSERT_GT(packed.size(), INPUT_BUFFER_SIZE);
  read_result_override_ = -1;
  for (const std::size_t failing_read : {1u, 2u}) {
    read_fail_at_ = failing_read;
    EXPECT_EQ(run(packed, 300001), DECODE_FAILED) << failing_read;
    EXPECT_EQ(reads_.size(), failing_read);
    if (failing_read == 1) {
      EXPECT_TRUE(writes_.empty());
    }
  }
}

TEST_F(DecompressTest, WriteFailureStopsDecoding) {
  write_result_ = -1;
  EXPECT_EQ(run(x_run(7000), 70001), DECODE_FAILED);
  EXPECT_EQ(writes_.size(), 1u);  // the first flush already fails
}

TEST_F(DecompressTest, FileOf2GiBOrMoreIsNotEmpty) {
  StreamBuilder b;
  b.flags("1");
  b.code(H3, 'A');
  const std::vector<uint8_t> packed = b.finish();
  for (const uint32_t size : {0x80000000u, 0xFFFFFFFFu}) {
    // The stream holds one byte, so decoding runs off its end.
    EXPECT_EQ(run(packed, size), DECODE_OVERRUN) << size;
    EXPECT_EQ(reads_.size(), 1u);
    ASSERT_FALSE(output_.empty());
    EXPECT_EQ(output_[0], 'A');
  }
}

TEST_F(DecompressTest, NoPackedDataForANonEmptyFileIsAnOverrun) {
  EXPECT_EQ(run({}, 100), DECODE_OVERRUN);
  EXPECT_EQ(output_, "");
}

TEST_F(DecompressTest, RunningPastThePackedDataFlushesWhatWasDecoded) {
  StreamBuilder b;
  b.flags("1");
  b.code(H3, 'A');
  EXPECT_EQ(run(b.finish(), 1000), DECODE_OVERRUN);
  ASSERT_FALSE(output_.empty());
  EXPECT_LT(output_.size(), 1000u);
  EXPECT_EQ(output_[0], 'A');
}

// Two repeat codes with nothing to repeat, then repeat bits for ever: all
// 1 bits are flag byte 0x00 (H4's all-ones code reads back as rank 0) and
// repeat bits, and no token writes a byte.  Bytes of 0xFF past the packed
// data would keep this going without end.  What an earlier file left in
// the input buffer makes no difference: only the token that runs past the
// data writes anything, and it reads zeros there.
TEST_F(DecompressTest, StreamThatWouldNeverEndStopsAsOverrun) {
  // 00000 (flag byte 0x00), 1100 and 1100 (code 9 twice), then 1 bits.
  const std::vector<uint8_t> head = {0x06, 0x67};
  for (const std::size_t delivered : {std::size_t{2}, std::size_t{3}, INPUT_BUFFER_SIZE}) {
    std::vector<uint8_t> packed(delivered, 0xFF);
    std::copy(head.begin(), head.end(), packed.begin());
    std::string first_output;
    for (const int left : {0xFF, 0x00, 0x5A}) {
      std::memset(area_.input, left, INPUT_REGION_SIZE);  // what an earlier file left
      EXPECT_EQ(run(packed, 1000), DECODE_OVERRUN) << delivered;
      EXPECT_LE(output_.size(), 2u) << delivered;
      EXPECT_LE(reads_.size(), 2u) << delivered;
      if (left == 0xFF) first_output = output_;
      EXPECT_EQ(output_, first_output) << delivered << ", earlier bytes " << left;
    }
  }
}

}  // namespace
}  // namespace dezek::test
