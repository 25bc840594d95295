// Packing a file fed in pieces: whatever the pieces, the decoder gives back
// the file and ends in the state the packer modelled, alone and within a
// solid stream; and the match finder finds the same candidates however its
// buffer was moved and its stored positions renumbered.
#include <string>

#include "packer/match_finder.h"
#include "packer_test_support.h"

namespace dezek::test {
namespace {

// Feeds `data` in pieces of `piece` bytes (the last one to finish()).
Bytes pack_in_pieces(PackerState& packer, std::span<const uint8_t> data, std::size_t piece,
                     const PackOptions& options, bool continue_solid) {
  PackStream stream(packer, options, continue_solid);
  Bytes packed;
  std::size_t at = 0;
  while (data.size() - at > piece) {
    stream.feed(data.subspan(at, piece), packed);
    at += piece;
  }
  stream.finish(data.subspan(at), packed);
  EXPECT_EQ(stream.size(), data.size());
  return packed;
}

struct PieceCase {
  const char* name;
  std::size_t piece;
  int level;
};

// Pieces of one byte, of odd sizes, of the window's size and larger than
// the scan step; the lazy parse and the planned one, which looks furthest
// ahead.
const PieceCase kPieceCases[] = {
    {"bytes_level5", 1, 5},      {"odd_level1", 4093, 1},     {"odd_level9", 4093, 9},
    {"window_level5", 65536, 5}, {"large_level8", 200000, 8}, {"large_level5", 200000, 5},
};

class StreamRoundTrip : public ::testing::TestWithParam<PieceCase> {};

TEST_P(StreamRoundTrip, PiecesDecodeToTheFile) {
  const PieceCase& c = GetParam();
  // Copies from every distance, long runs and noise, over many scan steps.
  const Bytes data = mixed_corpus(700000, 21);
  PackerState packer;
  Unpacker unpacker;
  const Bytes packed = pack_in_pieces(packer, data, c.piece, options_for_level(c.level), false);
  expect_decodes(unpacker, packer, packed, data, false);
  // Pieces cost next to nothing against the whole file.
  PackerState whole;
  const std::size_t whole_size = pack(whole, data, options_for_level(c.level), false).size();
  EXPECT_LE(packed.size(), whole_size + whole_size / 100);
}

INSTANTIATE_TEST_SUITE_P(Pieces, StreamRoundTrip, ::testing::ValuesIn(kPieceCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// zekpack feeds a file in pieces of 256 KiB.  Each piece is scanned only as
// far as leaves the tokens near its end the bytes the next piece brings, so
// a parse that chooses token by token packs the file to the same bytes as
// when given whole: sizes just under, at and over one and two pieces, and
// one whose last piece is shorter than the bytes held back.  (The planned
// parse of levels 8 and 9 plans stretches that the end of a scan cuts, so
// it may differ by a byte; PiecesDecodeToTheFile bounds what that costs.)
TEST(StreamRoundTrip, PiecesOf256KiBPackAsTheWholeFile) {
  constexpr std::size_t piece = std::size_t{256} << 10;
  const std::size_t sizes[] = {piece - 1, piece, piece + 1, piece + 5000, 2 * piece - 1, 2 * piece + 1};
  const Bytes corpus = mixed_corpus(2 * piece + 1, 26);
  for (const int level : {1, 5, 7}) {
    for (const std::size_t size : sizes) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", " << size << " bytes");
      const std::span<const uint8_t> data(corpus.data(), size);
      PackerState whole;
      const Bytes expected = pack(whole, data, options_for_level(level), false);
      PackerState pieces;
      const Bytes got = pack_in_pieces(pieces, data, piece, options_for_level(level), false);
      EXPECT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected);
    }
  }
}

TEST(StreamRoundTrip, SolidStreamRunsOnAcrossStreamedAndWholeFiles) {
  const Bytes first = text_like(300000, 22);
  const Bytes second = mixed_corpus(250000, 23);
  // The end of the second again: all of it within the window.
  const Bytes third(second.end() - 60000, second.end());
  PackerState packer;
  Unpacker unpacker;
  const PackOptions options = options_for_level(5);
  const Bytes a = pack_in_pieces(packer, first, 70000, options, false);
  expect_decodes(unpacker, packer, a, first, false);
  const Bytes b = pack_in_pieces(packer, second, 3000, options, true);
  expect_decodes(unpacker, packer, b, second, true);
  const Bytes c = pack(packer, third, options, true);
  expect_decodes(unpacker, packer, c, third, true);
  EXPECT_LT(c.size(), third.size() / 20);
}

TEST(StreamRoundTrip, EmptyAndVariedStreams) {
  PackerState packer;
  Unpacker unpacker;
  Bytes packed;
  PackStream(packer, {}, false).finish({}, packed);
  EXPECT_TRUE(packed.empty());
  // The varied policy takes up each piece where the last one stopped.
  const Bytes data = mixed_corpus(300000, 24);
  PackOptions varied;
  varied.mode = PackMode::varied;
  varied.seed = 5;
  packed = pack_in_pieces(packer, data, 90000, varied, false);
  expect_decodes(unpacker, packer, packed, data, false);
}

// The candidates the finder offers at each position of `data`, laid out
// after a zero window, for a finder whose buffer holds at most `keep`
// bytes before the position and whose tables start at `first_base`.
std::vector<std::vector<uint32_t>> candidates_seen(const Bytes& data, uint32_t first_base, std::size_t keep) {
  constexpr std::size_t WINDOW = 65536;
  packing::MatchTables tables;
  tables.head.assign(65536, 0);
  tables.prev.assign(65536, 0);
  tables.next_base = first_base;
  Bytes buffer(WINDOW, 0);
  const std::size_t first = std::min<std::size_t>(data.size(), 100000);
  buffer.insert(buffer.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(first));
  std::size_t fed = first;
  std::size_t dropped = 0;
  packing::MatchFinder finder(buffer, WINDOW, WINDOW - 600, false, tables);
  std::vector<std::vector<uint32_t>> seen;
  for (std::size_t at = 0; at < data.size(); ++at) {
    std::size_t pos = WINDOW + at - dropped;
    if (pos + 64 > buffer.size() && fed < data.size()) {
      // More bytes in, and all but the window behind `pos` dropped.
      const std::size_t more = std::min<std::size_t>(data.size() - fed, 50000);
      buffer.insert(buffer.end(), data.begin() + static_cast<std::ptrdiff_t>(fed),
                    data.begin() + static_cast<std::ptrdiff_t>(fed + more));
      fed += more;
      const std::size_t drop = pos > keep ? pos - keep : 0;
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(drop));
      dropped += drop;
      pos -= drop;
      finder.moved(buffer, drop);
    }
    finder.insert_before(pos);
    std::vector<uint32_t> distances;
    finder.for_each_chained(pos, 64, [&](uint32_t distance) {
      distances.push_back(distance);
      return true;
    });
    seen.push_back(std::move(distances));
  }
  return seen;
}

TEST(MatchFinderMoves, SameCandidatesWhenBufferMovesAndPositionsAreRenumbered) {
  const Bytes data = mixed_corpus(400000, 25);
  const auto reference = candidates_seen(data, 1, SIZE_MAX);
  // Dropping all but the window, and stored positions so close to 32 bits
  // that they are moved down on the way.
  EXPECT_EQ(candidates_seen(data, 1, 65536), reference);
  EXPECT_EQ(candidates_seen(data, 0xFFFFFFFFu - (1u << 28) - 300000, 65536 + 300), reference);
}

}  // namespace
}  // namespace dezek::test
