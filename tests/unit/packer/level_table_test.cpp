// Round trips at every level through the real decoder, over a table of
// sizes and data shapes: the lazy parse with its shortened look one byte on
// (levels 1 to 7), and the planned parse with its classes of forms, its
// three-byte matches and its weights along each path (levels 8 and 9).
// Each case checks the bytes, and that the packer's model and window are
// exactly the decoder's afterwards (expect_decodes); solid sequences and
// files fed in pieces go through the same checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packer_test_support.h"

namespace dezek::test {
namespace {

struct Shape {
  const char* name;
  Bytes (*make)(std::size_t n, uint64_t seed);
};

Bytes zeros(std::size_t n, uint64_t) { return Bytes(n, 0); }
Bytes noise(std::size_t n, uint64_t seed) { return random_bytes(n, seed); }
Bytes four_letters(std::size_t n, uint64_t seed) { return random_bytes(n, seed, 4); }
Bytes text(std::size_t n, uint64_t seed) { return text_like(n, seed); }
Bytes period_7(std::size_t n, uint64_t seed) { return periodic_bytes(n, 7, seed); }
Bytes mixed(std::size_t n, uint64_t seed) { return mixed_corpus(n, seed); }
// Noise repeated whole: long copies up to the longest a token holds, and a
// file that ends inside a stretch reached only by copies.
Bytes noise_twice(std::size_t n, uint64_t seed) {
  Bytes half = random_bytes((n + 1) / 2, seed);
  Bytes out = half;
  out.insert(out.end(), half.begin(), half.end());
  out.resize(n);
  return out;
}
// Three-byte repeats at distances from 257 to 8 KiB, which only the
// planned parse's table of three-byte sequences finds.
Bytes triples(std::size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes out = random_bytes(std::min<std::size_t>(n, 300), seed + 1);
  while (out.size() < n) {
    const std::size_t back = 257 + rng() % 8000;
    if (out.size() >= back && rng() % 2 == 0) {
      const std::size_t from = out.size() - back;
      for (int k = 0; k < 3; ++k) out.push_back(out[from + static_cast<std::size_t>(k)]);
    } else {
      out.push_back(static_cast<uint8_t>(rng()));
    }
  }
  out.resize(n);
  return out;
}

const Shape kShapes[] = {
    {"zeros", zeros},       {"noise", noise}, {"four_letters", four_letters}, {"text", text},
    {"period_7", period_7}, {"mixed", mixed}, {"noise_twice", noise_twice},   {"triples", triples}};

// Around the edges that matter: nothing, a token or two, the first planned
// stretches (64 bytes), a full stretch and its span (2048 + 266), the
// window (65536) and the finder's scan step.
const std::size_t kSizes[] = {0,    1,    2,    3,    5,     64,    65,    300,
                              2313, 2314, 2315, 9000, 65535, 65536, 65537, 140000};

struct LevelCase {
  int level;
  std::size_t size;
  const Shape* shape;
};

std::vector<LevelCase> level_cases() {
  std::vector<LevelCase> cases;
  for (int level : {1, 5, 8, 9}) {
    for (std::size_t size : kSizes) {
      for (const Shape& shape : kShapes) {
        // The planned levels on the largest sizes cost seconds each; the
        // shapes that make them work hardest keep them.
        if (level >= 8 && size > 9000 && std::string(shape.name) != "mixed" &&
            std::string(shape.name) != "text" && std::string(shape.name) != "noise_twice")
          continue;
        cases.push_back({level, size, &shape});
      }
    }
  }
  // The levels in between on one shape that has every token kind.
  for (int level : {2, 3, 4, 6, 7}) {
    for (std::size_t size : {std::size_t{300}, std::size_t{65537}})
      cases.push_back({level, size, &kShapes[5]});
  }
  return cases;
}

class LevelTable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelTable, DecodesAndModelMatchesDecoder) {
  const LevelCase& c = GetParam();
  const Bytes data = c.shape->make(c.size, 1000 + c.size);
  PackerState packer;
  Unpacker unpacker;
  expect_round_trip(packer, unpacker, data, options_for_level(c.level), false);
}

INSTANTIATE_TEST_SUITE_P(LevelsSizesShapes, LevelTable, ::testing::ValuesIn(level_cases()),
                         [](const ::testing::TestParamInfo<LevelCase>& param) {
                           return "level" + std::to_string(param.param.level) + "_" +
                                  std::to_string(param.param.size) + "_" + param.param.shape->name;
                         });

// A solid sequence of files of every shape and of sizes around the plan's
// edges, at each planned level and the default, decoded as one stream.
TEST(LevelTableSolid, SequencesDecodeAsOneStream) {
  for (int level : {5, 8, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    PackerState packer;
    Unpacker unpacker;
    bool continued = false;
    uint64_t seed = 7;
    for (const Shape& shape : kShapes) {
      for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{2314}, std::size_t{9000}}) {
        SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(size));
        const Bytes data = shape.make(size, ++seed);
        expect_round_trip(packer, unpacker, data, options_for_level(level), continued);
        continued = true;
      }
    }
  }
}

// The planned levels fed in pieces, as zekpack feeds them, with pieces that
// end inside a stretch and inside a copy.
TEST(LevelTablePieces, PlannedLevelsInPieces) {
  const Bytes data = mixed_corpus(200000, 99);
  for (int level : {8, 9}) {
    for (std::size_t piece : {std::size_t{1000}, std::size_t{65536}, std::size_t{77777}}) {
      SCOPED_TRACE("level " + std::to_string(level) + ", pieces of " + std::to_string(piece));
      PackerState packer;
      Unpacker unpacker;
      PackStream stream(packer, options_for_level(level), false);
      Bytes packed;
      std::size_t at = 0;
      const std::span<const uint8_t> all(data);
      while (data.size() - at > piece) {
        stream.feed(all.subspan(at, piece), packed);
        at += piece;
      }
      stream.finish(all.subspan(at), packed);
      expect_decodes(unpacker, packer, packed, data, false);
    }
  }
}

// A file whose last stretch is reached only by copies ends in copies, not
// in up to 266 literals: the planned parse once cut such a stretch to one
// literal at a time.
TEST(PlannedEnd, FileEndingInARepeatEndsInCopies) {
  const Bytes half = random_bytes(5000, 3);
  Bytes twice = half;
  twice.insert(twice.end(), half.begin(), half.end());
  for (int level : {8, 9}) {
    PackerState once_state;
    PackerState twice_state;
    const std::size_t once = pack(once_state, half, options_for_level(level), false).size();
    const std::size_t both = pack(twice_state, twice, options_for_level(level), false).size();
    // 5,000 repeated bytes are 19 copies of at most 266 bytes, some 60
    // bytes in all; 266 literals would be about 270 more.
    EXPECT_LT(both, once + 100) << "level " << level;
  }
}

// The same near the end of text, where no long copy closes the last plan:
// when that plan starts 2,049 to 2,314 bytes before the end (a stretch and
// up to a longest token) and no step reaches the very end, it ends where
// it saved the most, not in one literal at a time, which made a text pack
// larger than the same text grown by a few hundred bytes.  Prefixes of one
// text over more than a stretch's length meet that case wherever the plans
// fall.
TEST(PlannedEnd, TextPacksNoLargerThanALongerText) {
  constexpr std::size_t MORE = 210;  // some 40 packed bytes more
  const Bytes text = text_like(8400 + MORE, 11);
  const std::span<const uint8_t> all(text);
  for (int level : {8, 9}) {
    for (std::size_t size = 6100; size <= 8400; size += 50) {
      PackerState shorter_state;
      PackerState longer_state;
      const std::size_t shorter =
          pack(shorter_state, all.first(size), options_for_level(level), false).size();
      const std::size_t longer =
          pack(longer_state, all.first(size + MORE), options_for_level(level), false).size();
      EXPECT_LE(shorter, longer) << "level " << level << ", " << size << " bytes of text";
    }
  }
}

// Level 9 is no larger than the default on every shape that compresses,
// give or take a percent (on noise repeated whole, and on zeros, the plan
// prices its stretches of noise a little loosely and lands some 60 bytes
// above the lazy parse, as it did before), and the default no larger than
// level 1.
TEST(LevelOrder, HigherLevelsAreNoLarger) {
  for (const Shape& shape : kShapes) {
    if (std::string(shape.name) == "noise") continue;
    const Bytes data = shape.make(60000, 5);
    std::size_t sizes[10] = {};
    for (int level : {1, 5, 9}) {
      PackerState packer;
      sizes[level] = pack(packer, data, options_for_level(level), false).size();
    }
    EXPECT_LE(sizes[5], sizes[1] + sizes[1] / 100) << shape.name;
    EXPECT_LE(sizes[9], sizes[5] + sizes[5] / 100 + 4) << shape.name;
  }
}

}  // namespace
}  // namespace dezek::test
