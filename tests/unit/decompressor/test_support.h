// Helpers for the decompressor tests: an MSB-first bit writer, a builder of
// whole packed streams that places flag-byte codes where the decoder reads
// them, and a fixture holding a work area and a decoder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "decompressor/bit_input.h"
#include "decompressor/code_sets.h"
#include "decompressor/decoder.h"
#include "decompressor/decoder_state.h"
#include "decompressor/work_area.h"

namespace dezek::test {

// The code of `symbol` in `set` as a string of '0' and '1'.
inline std::string code_string(CodeSet set, unsigned symbol) {
  const uint16_t word = code_list(set)[symbol];
  const unsigned length = word & 15;
  std::string bits;
  for (unsigned i = 0; i < length; ++i) bits += ((word >> (15 - i)) & 1) != 0 ? '1' : '0';
  return bits;
}

// Packs bits most significant first.
class BitWriter {
 public:
  void put(std::string_view bits) {
    for (const char c : bits) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      if (c == '1') bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80u >> (count_ % 8)));
      ++count_;
    }
  }
  void put_value(unsigned value, unsigned n) {
    for (unsigned i = n; i-- > 0;) put(((value >> i) & 1) != 0 ? "1" : "0");
  }
  void put_code(CodeSet set, unsigned symbol) { put(code_string(set, symbol)); }
  std::size_t bit_count() const { return count_; }
  // The bytes, the last one padded with 0 bits.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::size_t count_ = 0;
};

// Builds a file's packed data token by token.  Flag bits are given per
// token; the builder groups them into flag bytes and writes each flag byte's
// H4 code (its rank in a mirror of flag_ranks, promoted as the decoder will)
// where the decoder reads it: before the first flag bit that needs it.
class StreamBuilder {
 public:
  StreamBuilder() { reset_decoder_state(mirror_); }

  // The next file of a solid archive: the mirrored lists carry over, as
  // they stand after finish().
  StreamBuilder next_file() const {
    EXPECT_TRUE(finished_) << "next_file() before finish()";
    StreamBuilder next;
    next.mirror_ = mirror_;
    return next;
  }

  void flags(std::string_view bits) {
    for (const char c : bits) {
      if (flag_bits_left_ == 0) {
        pieces_.push_back(Piece{true, flag_values_.size(), {}});
        flag_values_.push_back(0);
        flag_bits_left_ = 8;
      }
      --flag_bits_left_;
      if (c == '1') flag_values_.back() = static_cast<uint8_t>(flag_values_.back() | (1u << flag_bits_left_));
    }
  }
  void bits(std::string_view b) { pieces_.push_back(Piece{false, 0, std::string(b)}); }
  void value(unsigned v, unsigned n) {
    std::string b;
    for (unsigned i = n; i-- > 0;) b += ((v >> i) & 1) != 0 ? '1' : '0';
    bits(b);
  }
  void code(CodeSet set, unsigned symbol) { bits(code_string(set, symbol)); }

  // The code of a literal decoded outside literal mode: its rank in a mirror
  // of literal_ranks, in the set that the mirrored average selects.
  void literal_code(uint8_t byte) {
    unsigned rank = 0;
    while ((mirror_.literal_ranks[rank] >> 8) != byte) ++rank;
    const uint16_t avg = mirror_.literal_rank_avg;
    code(avg >= 0x7600 ? H6 : avg >= 0x5E00 ? H5 : avg >= 0x3600 ? H4 : avg >= 0x0E00 ? H3 : H2, rank);
    const unsigned sum = (avg + rank) & 0xFFFF;
    mirror_.literal_rank_avg = static_cast<uint16_t>(sum - sum / 256);
    rank_promote(mirror_.literal_ranks, mirror_.literal_places, rank, LITERAL_WEIGHT_CEILING);
  }

  std::vector<uint8_t> finish() {
    finished_ = true;
    BitWriter out;
    for (const Piece& piece : pieces_) {
      if (!piece.flag_byte) {
        out.put(piece.bits);
        continue;
      }
      const uint8_t value = flag_values_[piece.flag_index];
      unsigned rank = 0;
      while ((mirror_.flag_ranks[rank] >> 8) != value) ++rank;
      out.put_code(H4, rank);
      rank_promote(mirror_.flag_ranks, mirror_.flag_places, rank, FLAG_WEIGHT_CEILING);
    }
    return out.bytes();
  }

 private:
  struct Piece {
    bool flag_byte;
    std::size_t flag_index;
    std::string bits;
  };
  DecoderState mirror_{};
  std::vector<Piece> pieces_;
  std::vector<uint8_t> flag_values_;
  unsigned flag_bits_left_ = 0;
  bool finished_ = false;
};

// A work area whose decode tables are built, as the program has it before
// the first file.
class WorkAreaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { build_code_lists(); }
  void SetUp() override {
    area_ = allocate_work_area();
    ASSERT_NE(area_.base, nullptr);
    build_decode_tables(*area_.tables);
  }
  void TearDown() override { release_work_area(area_); }

  WorkArea area_{};
};

// A decoder attached to the work area, freshly started; tests load input
// bits and call the decoding stages directly.
class DecoderTest : public WorkAreaTest {
 protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    attach_decoder(d_, area_, read_, write_);
    start_file(d_, false);
    d_.dest_remaining = 1'000'000;
  }

  DecoderState& state() { return *area_.state; }

  // Puts `bits` (a string of '0' and '1', spaces ignored) at the start of
  // the InputBuffer, zero bits after them, and the cursor at the start.
  void load_bits(std::string_view bits) {
    BitWriter writer;
    for (const char c : bits)
      if (c != ' ') writer.put(std::string_view(&c, 1));
    load_bytes(writer.bytes());
  }
  void load_bytes(const std::vector<uint8_t>& bytes) {
    std::memset(area_.input, 0, INPUT_REGION_SIZE);
    std::memcpy(area_.input, bytes.data(), bytes.size());
    d_.input_valid = static_cast<uint32_t>(bytes.size());
    set_bit_position(d_, 0);
  }
  std::size_t bits_consumed() const { return bit_position(d_); }

  // Writes `bytes` into the window as if decoded, from window_pos on.
  void preload_window(std::string_view bytes) {
    for (const char c : bytes) {
      area_.window[d_.window_pos] = static_cast<uint8_t>(c);
      d_.window_pos = static_cast<uint16_t>(d_.window_pos + 1);
    }
  }
  // The window bytes from `from` up to window_pos (wrapping).
  std::string window_text(uint16_t from) const {
    std::string text;
    for (uint16_t pos = from; pos != d_.window_pos; ++pos) text += static_cast<char>(area_.window[pos]);
    return text;
  }

  Decoder d_{};
  ReadCallback read_ = [](uint8_t*, uint16_t) { return 0; };
  WriteCallback write_ = [](const uint8_t*, uint16_t count) { return int{count}; };
};

}  // namespace dezek::test
