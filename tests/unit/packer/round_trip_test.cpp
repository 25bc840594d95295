// Packing then decoding gives back the input, in both modes, and leaves the
// packer's model equal to the state the decoder ends with.
#include <functional>
#include <string>

#include "packer_test_support.h"

namespace dezek::test {
namespace {

struct Payload {
  const char* name;
  std::function<std::optional<Bytes>()> make;
};

const Payload kPayloads[] = {
    {"empty", [] { return Bytes{}; }},
    {"one_byte", [] { return Bytes{0x41}; }},
    {"one_zero_byte", [] { return Bytes{0x00}; }},
    {"two_bytes",
     [] {
       return Bytes{0xFF, 0xFF};
     }},
    {"window_less_one", [] { return mixed_corpus(65535, 1); }},
    {"window", [] { return mixed_corpus(65536, 2); }},
    {"window_plus_one", [] { return mixed_corpus(65537, 3); }},
    {"zeros", [] { return Bytes(200000, 0); }},
    {"period_3", [] { return periodic_bytes(90000, 3, 4); }},
    {"period_40000", [] { return periodic_bytes(150000, 40000, 5); }},
    {"random", [] { return random_bytes(80000, 6); }},
    {"text_like", [] { return text_like(120000, 7); }},
    {"mixed", [] { return mixed_corpus(160000, 8); }},
    {"machine_text", machine_text},
    {"machine_binary", machine_binary},
};

struct Mode {
  const char* name;
  PackOptions options;
};

PackOptions planned_options() {
  PackOptions options = options_for_level(9);
  options.max_chain = 16;
  return options;
}

const Mode kModes[] = {
    {"real", {PackMode::real, 1, 48}},
    {"planned", planned_options()},
    {"varied", {PackMode::varied, 11, 48}},
};

class RoundTrip : public ::testing::TestWithParam<std::tuple<Payload, Mode>> {};

TEST_P(RoundTrip, DecoderRestoresInputAndModelMatchesDecoder) {
  const auto& [payload, mode] = GetParam();
  const std::optional<Bytes> data = payload.make();
  if (!data) GTEST_SKIP() << payload.name << " is not available on this machine";
  PackerState packer;
  Unpacker unpacker;
  expect_round_trip(packer, unpacker, *data, mode.options, false);
}

INSTANTIATE_TEST_SUITE_P(Payloads, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kPayloads), ::testing::ValuesIn(kModes)),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param).name) + "_" +
                                  std::get<1>(param_info.param).name;
                         });

// A solid sequence: each file continues the decoder's state and window.
// The later text repeats the first file and so is coded with matches into
// it; the empty file in the middle still clears literal mode on both sides.
TEST(SolidRoundTrip, StateAndWindowCarryAcrossFiles) {
  const std::vector<Bytes> files = {text_like(30000, 21), random_bytes(3000, 22),  Bytes{},
                                    Bytes(5000, 0),       text_like(30000, 21),    mixed_corpus(70000, 23),
                                    Bytes{0x7F},          random_bytes(20000, 24), text_like(9000, 25)};
  PackOptions varied;
  varied.mode = PackMode::varied;
  const std::vector<std::pair<const char*, std::vector<PackOptions>>> schedules = {
      {"real", {PackOptions{}}},
      {"planned", {planned_options()}},
      {"varied", {varied}},
      {"alternating", {PackOptions{}, varied, planned_options()}},
  };
  for (const auto& [name, schedule] : schedules) {
    SCOPED_TRACE(name);
    PackerState packer;
    Unpacker unpacker;
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE("file " + std::to_string(i));
      PackOptions options = schedule[i % schedule.size()];
      options.seed = 100 + i;
      expect_round_trip(packer, unpacker, files[i], options, i > 0);
      if (HasFatalFailure()) return;
    }
  }
}

// The repeated text in a solid archive costs far less than the first copy:
// the continuation really searches the previous file's window.
TEST(SolidRoundTrip, LaterFileMatchesIntoEarlierOne) {
  const Bytes text = text_like(20000, 31);
  PackerState packer;
  const std::size_t first = pack(packer, text, {}, false).size();
  const std::size_t again = pack(packer, text, {}, true).size();
  EXPECT_LT(again * 20, first);
}

// A fresh start forgets what earlier files left: the same file packs to
// the same bytes whatever came before.
TEST(SolidRoundTrip, FreshStartIgnoresEarlierFiles) {
  const Bytes file = mixed_corpus(20000, 41);
  PackerState clean;
  const std::vector<uint8_t> expected = pack(clean, file, {}, false);
  PackerState used;
  pack(used, text_like(40000, 42), {}, false);
  pack(used, random_bytes(5000, 43), {}, true);
  EXPECT_EQ(pack(used, file, {}, false), expected);
}

// Real mode must actually compress: loose bounds that a broken match search
// or cost model would miss by far.
TEST(RealMode, CompressesRedundantDataAndBarelyExpandsNoise) {
  struct Case {
    const char* name;
    Bytes data;
    double max_ratio;
  };
  const Case cases[] = {
      {"zeros", Bytes(100000, 0), 0.01},
      {"period_3", periodic_bytes(100000, 3, 51), 0.02},
      {"text_like", text_like(100000, 52), 0.40},
      {"random", random_bytes(50000, 53), 1.10},
  };
  for (const Case& c : cases) {
    PackerState packer;
    const double ratio =
        static_cast<double>(pack(packer, c.data, {}, false).size()) / static_cast<double>(c.data.size());
    EXPECT_LT(ratio, c.max_ratio) << c.name;
  }
}

// The planned parse is worth its time only if it beats the lazy one with
// the same search: a cost model that misjudges the codes would lose.
TEST(PlannedMode, SmallerThanTheLazyParseWithTheSameSearch) {
  const std::pair<const char*, Bytes> cases[] = {
      {"text_like", text_like(100000, 61)},
      {"mixed", mixed_corpus(120000, 62)},
  };
  for (const auto& [name, data] : cases) {
    PackOptions lazy = planned_options();
    lazy.planned = false;
    lazy.lazy_limit = 258;
    PackerState a;
    PackerState b;
    const std::size_t planned_size = pack(a, data, planned_options(), false).size();
    const std::size_t lazy_size = pack(b, data, lazy, false).size();
    EXPECT_LT(planned_size * 100, lazy_size * 99) << name;  // at least 1% smaller
  }
}

void PrintTo(const Payload& payload, std::ostream* os) { *os << payload.name; }
void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

}  // namespace
}  // namespace dezek::test
