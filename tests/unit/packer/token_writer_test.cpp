// Token-level checks of TokenWriter: scripted token sequences that sit on
// the format's boundaries (length bonuses, distance 0, the last short-list
// position, the longest codes, literal mode and its escapes, the repeat
// states, the short-table toggle) are written, decoded by the real decoder,
// and compared with what a plain window copy of the same tokens gives.
// The policies never need to hit these cases for them to be checked here.
#include "packer/token_writer.h"

#include <functional>
#include <string>

#include "packer_test_support.h"

namespace dezek::test {
namespace {

using packing::LengthRange;
using packing::TokenWriter;

// Drives a TokenWriter and keeps the bytes its tokens must produce, by
// copying in a window of its own.  Match helpers leave literal mode first.
class Script {
 public:
  Script() : writer_((reset_decoder_state(model_), model_), 0, stats_), window_(65536, 0) {}

  TokenWriter& writer() { return writer_; }
  const DecoderState& model() const { return model_; }
  const PackStats& stats() const { return stats_; }

  void literal(uint8_t value) {
    writer_.literal(value);
    put(value);
  }
  void leave_literal_mode() {
    if (writer_.literal_mode()) writer_.leave_literal_mode();
  }
  void long_match(uint16_t distance, unsigned length) {
    leave_literal_mode();
    copy(distance, writer_.long_match(distance, length));
  }
  void near_match(unsigned position, unsigned length) {
    leave_literal_mode();
    const unsigned distance = writer_.short_distance_at(position) + 1u;
    copy(static_cast<uint16_t>(distance), writer_.near_match(position, length));
  }
  void ring_match(unsigned slot, unsigned length) {
    leave_literal_mode();
    const uint16_t distance = writer_.ring_distance(slot);
    copy(distance, writer_.ring_match(slot, length));
  }
  void far_match(uint16_t distance, unsigned length) {
    leave_literal_mode();
    copy(distance, writer_.far_match(distance, length));
  }
  void repeat(bool by_code) {
    leave_literal_mode();
    const uint16_t distance = model_.last_distance;
    copy(distance, writer_.repeat(by_code));
  }
  void toggle_table() {
    leave_literal_mode();
    writer_.toggle_table();
  }
  void escape_match(uint16_t distance, unsigned length) {
    copy(distance, writer_.escape_match(distance, length));
  }

  // Literals until the decoder has switched to literal mode.
  void enter_literal_mode(std::mt19937_64& rng) {
    while (!writer_.literal_mode()) literal(static_cast<uint8_t>(rng()));
  }

  std::vector<uint8_t> finish() { return writer_.finish(); }
  const Bytes& expected() const { return expected_; }

 private:
  void put(uint8_t value) {
    window_[pos_] = value;
    pos_ = static_cast<uint16_t>(pos_ + 1);
    expected_.push_back(value);
  }
  void copy(uint16_t distance, unsigned length) {
    for (unsigned i = 0; i < length; ++i) put(window_[static_cast<uint16_t>(pos_ - distance)]);
  }

  DecoderState model_;
  PackStats stats_;
  TokenWriter writer_;
  Bytes window_;
  uint16_t pos_ = 0;
  Bytes expected_;
};

// Random literals over the whole window, so that a copy from a wrong
// distance shows as wrong bytes.
void fill_window(Script& s, std::mt19937_64& rng) {
  for (unsigned i = 0; i < 65536; ++i) s.literal(static_cast<uint8_t>(rng()));
}

// Long matches of the longest length until the length average no longer
// allows length_bonus_distance 0x7F00 by itself.
void settle_near_bonus(Script& s) {
  for (int i = 0; i < 3; ++i) s.long_match(1000, s.writer().long_range(1000).max);
  ASSERT_EQ(s.model().length_bonus_distance, LENGTH_BONUS_NEAR);
}

struct Scenario {
  const char* name;
  std::function<void(Script&, std::mt19937_64&)> run;
};

const Scenario kScenarios[] = {
    {"long_match_bonus_edges",
     [](Script& s, std::mt19937_64& rng) {
       fill_window(s, rng);
       // With 0x7F00 (fresh literal average, low length average) and then
       // with 0x2001: distances on both sides of 256 and of the bonus
       // distance, each at its shortest and longest length.
       s.long_match(300, 3);
       ASSERT_EQ(s.model().length_bonus_distance, LENGTH_BONUS_FAR);
       for (const uint16_t d :
            std::initializer_list<uint16_t>{0, 1, 255, 256, 257, 0x7EFF, 0x7F00, 0x7F01, 32767}) {
         s.long_match(d, s.writer().long_range(d).min);
         s.long_match(d, s.writer().long_range(d).min + 1);
         s.long_match(300, 3);  // symbol 0 keeps the length average low
         s.long_match(300, 3);
         ASSERT_EQ(s.model().length_bonus_distance, LENGTH_BONUS_FAR) << d;
       }
       settle_near_bonus(s);
       for (const uint16_t d : std::initializer_list<uint16_t>{0x2000, 0x2001, 0x2002}) {
         s.long_match(d, s.writer().long_range(d).min);
         ASSERT_EQ(s.model().length_bonus_distance, LENGTH_BONUS_NEAR) << d;
       }
     }},
    {"ring_match_bonus_edges",
     [](Script& s, std::mt19937_64& rng) {
       fill_window(s, rng);
       settle_near_bonus(s);
       // Each distance enters the ring through a long match and is then
       // taken from every slot as it ages: the ring's bonuses are strict.
       for (const uint16_t d : std::initializer_list<uint16_t>{256, 257, 0x2001, 0x2002, 0}) {
         s.long_match(d, s.writer().long_range(d).max);
         ASSERT_EQ(s.model().length_bonus_distance, LENGTH_BONUS_NEAR);
         s.ring_match(0, s.writer().ring_range(0).min);
         s.ring_match(1, s.writer().ring_range(1).max);  // symbol 255 from slot 1 is a match
         s.ring_match(2, s.writer().ring_range(2).min);
         s.ring_match(3, s.writer().ring_range(3).max);
         s.ring_match(0, s.writer().ring_range(0).max);  // symbol 254, the longest from slot 0
       }
     }},
    {"ring_distance_zero_after_fresh_start",
     [](Script& s, std::mt19937_64& rng) {
       for (int i = 0; i < 5; ++i) s.literal(static_cast<uint8_t>(rng()));
       s.ring_match(2, 2);  // copies window bytes onto themselves: zeros
       s.ring_match(0, 2);  // the distance 0 just added to the ring
       s.literal(1);
     }},
    {"short_list_edges_and_repeats",
     [](Script& s, std::mt19937_64& rng) {
       for (int i = 0; i < 600; ++i) s.literal(static_cast<uint8_t>(rng()));
       s.repeat(false);  // before any match: writes nothing
       s.near_match(255, 10);
       s.near_match(255, 2);
       s.near_match(0, 4);
       s.near_match(1, 3);  // swaps positions 0 and 1
       s.near_match(0, 5);
       s.repeat(true);  // code 9: state 1
       s.literal(7);
       s.repeat(true);   // code 9: state 2
       s.repeat(false);  // repeat bit 1
       s.repeat(false);
       s.repeat(true);      // repeat bit 0, then code 9: state 1
       s.repeat(true);      // state 2
       s.near_match(3, 6);  // repeat bit 0, then codes 0-8
       for (int i = 0; i < 40; ++i)
         s.near_match(static_cast<unsigned>(rng() % 256), 2 + static_cast<unsigned>(rng() % 9));
       s.literal(9);
     }},
    {"far_matches_and_table_toggle",
     [](Script& s, std::mt19937_64& rng) {
       fill_window(s, rng);
       s.toggle_table();
       s.far_match(32768, 5);
       s.far_match(65535, 260);  // source runs over position 65535
       s.repeat(true);           // the far match again; it is not in the ring
       s.near_match(4, 2);
       s.ring_match(0, s.writer().ring_range(0).min);
       s.toggle_table();  // back to S0/S1
       s.near_match(1, 3);
       s.toggle_table();
       s.far_match(40000, 100);
     }},
    {"literal_mode_escapes",
     [](Script& s, std::mt19937_64& rng) {
       for (int i = 0; i < 3000; ++i) s.literal(static_cast<uint8_t>(rng()));
       for (int round = 0; round < 4; ++round) {
         s.enter_literal_mode(rng);
         s.literal(static_cast<uint8_t>(s.model().literal_ranks[255] >> 8));  // symbol 256
         s.literal(static_cast<uint8_t>(s.model().literal_ranks[0] >> 8));    // symbol 1
         s.escape_match(0, 3);
         s.escape_match(8191, 4);
         s.escape_match(1, 4);  // overlaps itself
         s.literal(static_cast<uint8_t>(rng()));
         s.leave_literal_mode();
         s.literal(static_cast<uint8_t>(rng()));
       }
     }},
    {"long_length_forms",
     [](Script& s, std::mt19937_64& rng) {
       fill_window(s, rng);
       // The length average below 64: U8 codes for symbols 0-7, the plain
       // form above; then the average rises through H0 to H1.
       for (unsigned symbol = 0; symbol < 12; ++symbol) {
         s.long_match(5000, s.writer().long_range(5000).min + symbol);
         s.long_match(5000, s.writer().long_range(5000).min);
       }
       for (int i = 0; i < 30; ++i) {
         const auto d = static_cast<uint16_t>(rng() % 32768);
         s.long_match(d, s.writer().long_range(d).min + 40);
       }
     }},
};

class TokenScript : public ::testing::TestWithParam<Scenario> {};

TEST_P(TokenScript, DecoderProducesTheScriptedBytes) {
  std::mt19937_64 rng(12345);
  Script script;
  GetParam().run(script, rng);
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> packed = script.finish();
  Unpacker unpacker;
  int result = -2;
  const Bytes out = unpacker.unpack(packed, script.expected().size(), false, &result);
  EXPECT_EQ(result, DECODE_OK);
  ASSERT_EQ(out.size(), script.expected().size());
  const auto diff = std::mismatch(out.begin(), out.end(), script.expected().begin());
  ASSERT_TRUE(diff.first == out.end()) << "first wrong byte at " << (diff.first - out.begin());
  DecoderState model = script.model();
  model.flushed_pos = static_cast<uint16_t>(script.expected().size());  // the decoder's final flush
  expect_same_state(model, unpacker.state());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TokenScript, ::testing::ValuesIn(kScenarios),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The stream of a one-byte file is the flag byte's code and the literal's:
// the flag byte has only its first bit fixed (1, a literal), so the packer
// pads it to 0xFF, rank 1, and the byte 0x41 has rank 0x41 in H3.
TEST(TokenWriter, OneByteFileIsOneFlagCodeAndOneLiteralCode) {
  PackerState packer;
  const std::vector<uint8_t> packed = pack(packer, Bytes{0x41}, {}, false);
  packing::BitSink expected;
  const auto flag = packing::code_of(H4, 1);
  const auto literal = packing::code_of(H3, 0x41);
  expected.put(flag.bits, flag.length);
  expected.put(literal.bits, literal.length);
  EXPECT_EQ(packed, expected.take());
}

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

}  // namespace
}  // namespace dezek::test
