// The varied mode exists to put every corner of the format in front of a
// decoder; these tests hold it to that, on a corpus that gives it room,
// and check that what it produced decodes.
#include <string>
#include <utility>

#include "packer_test_support.h"

namespace dezek::test {
namespace {

std::vector<std::pair<std::string, uint64_t>> coverage_items(const PackStats& s) {
  static const char* const set_names[] = {"S0", "S1", "S2", "S3", "U8", "H0",
                                          "H1", "H2", "H3", "H4", "H5", "H6"};
  std::vector<std::pair<std::string, uint64_t>> items;
  for (int set = S0; set < CODE_SET_COUNT; ++set)
    items.emplace_back(std::string("code set ") + set_names[set], s.codes[set]);
  for (int i = 0; i < 5; ++i)
    items.emplace_back(std::string("literal read with ") + set_names[H2 + i], s.literal_sets[i]);
  items.emplace_back("literal with one-bit flag", s.literal_flag_one_bit);
  items.emplace_back("literal with two-bit flag", s.literal_flag_two_bits);
  items.emplace_back("literal mode entered", s.literal_mode_entries);
  items.emplace_back("literal in literal mode", s.literal_mode_literals);
  items.emplace_back("symbol 256 in literal mode", s.literal_mode_rank255);
  items.emplace_back("escape leaving literal mode", s.literal_mode_exits);
  items.emplace_back("escape match", s.escape_matches);
  for (int code = 0; code < 15; ++code)
    items.emplace_back("short code " + std::to_string(code), s.short_codes[code]);
  for (int i = 0; i < 4; ++i)
    items.emplace_back(std::string("short length read with ") + set_names[S0 + i], s.short_sets[i]);
  items.emplace_back("short table toggle", s.table_toggles);
  items.emplace_back("repeat bit 1", s.repeat_bits_one);
  items.emplace_back("repeat bit 0", s.repeat_bits_zero);
  items.emplace_back("long match with one-bit flag", s.long_flag_one_bit);
  items.emplace_back("long match with two-bit flag", s.long_flag_two_bits);
  items.emplace_back("long length as U8 code", s.long_length_u8);
  items.emplace_back("long length in plain form", s.long_length_plain);
  items.emplace_back("long length from H0", s.long_length_h0);
  items.emplace_back("long length from H1", s.long_length_h1);
  for (int i = 0; i < 3; ++i) {
    items.emplace_back(std::string("distance rank from ") + set_names[H2 + i], s.long_distance_sets[i]);
  }
  items.emplace_back("long match under bonus distance 0x2001", s.long_with_near_bonus);
  items.emplace_back("long match under bonus distance 0x7F00", s.long_with_far_bonus);
  items.emplace_back("bonus distance 0x7F00 by the bias", s.far_bonus_by_bias);
  items.emplace_back("literal list renormalised", s.renormalisations[0]);
  items.emplace_back("distance list renormalised", s.renormalisations[1]);
  items.emplace_back("flag list renormalised", s.renormalisations[2]);
  items.emplace_back("match over the window's end", s.window_wraps);
  return items;
}

class VariedCoverage : public ::testing::TestWithParam<uint64_t> {};

TEST_P(VariedCoverage, UsesEveryTokenKindAndCodeSetAndDecodes) {
  Bytes data = mixed_corpus(100000, 9);
  // Text across the end of the window, so that matches can run over it
  // (in a random stretch no match could).
  const Bytes text = text_like(4000, 10);
  std::copy(text.begin(), text.end(), data.begin() + 65536 - 2000);
  PackOptions options;
  options.mode = PackMode::varied;
  options.seed = GetParam();
  PackerState packer;
  Unpacker unpacker;
  PackStats stats;
  expect_round_trip(packer, unpacker, data, options, false, &stats);
  for (const auto& [name, count] : coverage_items(stats)) EXPECT_GT(count, 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, VariedCoverage, ::testing::Values(1u, 2u, 3u));

// The same seed and input give the same stream, so a failure found with a
// seed can be reproduced; another seed takes other choices.
TEST(VariedMode, SeedDeterminesTheStream) {
  const Bytes data = mixed_corpus(30000, 61);
  auto packed_with = [&](uint64_t seed) {
    PackerState packer;
    PackOptions options;
    options.mode = PackMode::varied;
    options.seed = seed;
    return pack(packer, data, options, false);
  };
  EXPECT_EQ(packed_with(5), packed_with(5));
  EXPECT_NE(packed_with(5), packed_with(6));
}

// Statistics add up over the files of a solid sequence.
TEST(VariedMode, StatisticsAccumulateAcrossCalls) {
  const Bytes data = text_like(5000, 71);
  PackOptions options;
  options.mode = PackMode::varied;
  PackerState a;
  PackStats once;
  pack(a, data, options, false, &once);
  PackerState b;
  PackStats twice;
  pack(b, data, options, false, &twice);
  pack(b, data, options, false, &twice);
  EXPECT_EQ(twice.literals, 2 * once.literals);
  EXPECT_EQ(twice.flag_bytes, 2 * once.flag_bytes);
}

}  // namespace
}  // namespace dezek::test
