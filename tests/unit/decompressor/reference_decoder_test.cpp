// Differential test: decompress_file against the plain reference decoder of
// reference_decoder.h, over many seeded packed streams, unpacked sizes, read
// patterns and solid sequences.  Both must give the same result code, the
// same callback calls with the same bytes, the same DecoderState, window and
// InputBuffer after every file.
#include "reference_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decompressor/code_sets.h"
#include "decompressor/decompress.h"
#include "decompressor/work_area.h"

namespace dezek::test {
namespace {

// splitmix64: small, and the same sequence with every standard library,
// unlike the <random> distributions.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in lo..hi, both included.
  uint32_t range(uint32_t lo, uint32_t hi) {
    return lo + static_cast<uint32_t>(next() % (uint64_t{hi} - lo + 1));
  }
  bool per_mille(unsigned p) { return next() % 1000 < p; }

 private:
  uint64_t state_;
};

// ---------------------------------------------------------------------------
// Packed streams

enum class Stream {
  uniform,      // random bytes
  mostly_zero,  // 0x00 with random bytes strewn in
  mostly_ff,    // 0xFF with random bytes strewn in
  segmented,    // runs of bits of varied bias: every kind of token, sets chosen by every average
  literal_run,  // a flag byte of eight literals, then zero bits: literal mode, then a varied tail
};

void append_biased_bits(Rng& rng, std::vector<uint8_t>& out, std::size_t bytes, unsigned one_per_mille) {
  for (std::size_t i = 0; i < bytes; ++i) {
    unsigned byte = 0;
    for (unsigned bit = 0; bit < 8; ++bit) byte = byte * 2 + (rng.per_mille(one_per_mille) ? 1u : 0u);
    out.push_back(static_cast<uint8_t>(byte));
  }
}

void append_segments(Rng& rng, std::vector<uint8_t>& out, std::size_t length) {
  static constexpr unsigned biases[] = {5, 100, 300, 500, 700, 900, 995};
  while (out.size() < length) {
    const std::size_t run = std::min<std::size_t>(rng.range(1, 300), length - out.size());
    append_biased_bits(rng, out, run, biases[rng.range(0, std::size(biases) - 1)]);
  }
}

std::vector<uint8_t> make_stream(Rng& rng, Stream kind, std::size_t length) {
  std::vector<uint8_t> out;
  out.reserve(length);
  switch (kind) {
    case Stream::uniform:
      while (out.size() < length) out.push_back(static_cast<uint8_t>(rng.next()));
      break;
    case Stream::mostly_zero:
    case Stream::mostly_ff: {
      const unsigned strewn = rng.range(0, 150);
      const uint8_t base = kind == Stream::mostly_zero ? 0x00 : 0xFF;
      while (out.size() < length)
        out.push_back(rng.per_mille(strewn) ? static_cast<uint8_t>(rng.next()) : base);
      break;
    }
    case Stream::segmented: append_segments(rng, out, length); break;
    case Stream::literal_run: {
      // 00001 is the H4 code of flag rank 1, the flag byte 0xFF, which then
      // sits at rank 0 (code 00000); rank 0 is also the literal code of zero
      // bits.  So zero bits decode as literals, one per flag bit, until the
      // run count lets a literal ending a flag byte enter literal mode, where
      // the same zero bits are escape matches.
      std::vector<uint8_t> head = {0x08};
      append_biased_bits(rng, head, rng.range(10, 400), rng.range(0, 30));
      head.resize(std::min(head.size(), length));
      out = head;
      append_segments(rng, out, length);
      break;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Callbacks that behave the same for both decoders and record every call

enum class Reads {
  whole,    // as much as asked while data lasts, then short, then 0
  ragged,   // often fewer than asked while data lasts
  trickle,  // never more than a few bytes
  fail,     // -1 at one of the first calls
};

struct Source {
  const std::vector<uint8_t>* data = nullptr;
  std::size_t pos = 0;
  Reads mode = Reads::whole;
  Rng rng{0};
  unsigned fail_at = 0;
  std::vector<uint16_t> asked;

  int operator()(uint8_t* buffer, uint16_t count) {
    asked.push_back(count);
    if (mode == Reads::fail && asked.size() == fail_at) return -1;
    std::size_t n = std::min<std::size_t>(count, data->size() - pos);
    if (mode == Reads::ragged && rng.per_mille(500)) n = rng.range(0, static_cast<uint32_t>(n));
    if (mode == Reads::trickle) n = std::min<std::size_t>(n, rng.range(0, 24));
    if (n != 0) std::memcpy(buffer, data->data() + pos, n);
    pos += n;
    return static_cast<int>(n);
  }
};

struct Sink {
  const uint8_t* window = nullptr;
  unsigned fail_at = 0;  // 0: never
  std::vector<std::size_t> offsets;
  std::vector<uint16_t> counts;
  std::string bytes;

  int operator()(const uint8_t* buffer, uint16_t count) {
    offsets.push_back(static_cast<std::size_t>(buffer - window));
    counts.push_back(count);
    bytes.append(reinterpret_cast<const char*>(buffer), count);
    return counts.size() == fail_at ? -1 : count;
  }
};

// ---------------------------------------------------------------------------
// Comparison

std::size_t first_difference(const uint8_t* a, const uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// ---------------------------------------------------------------------------
// The cases

enum class Sizes {
  mixed,  // 0, 1, small, up to ~200 KB
  huge,   // 2 GiB and more: only the 64-bit count keeps them positive
};

struct Family {
  const char* name;
  Stream stream;
  unsigned sequences;
  unsigned max_files;  // 1: single files; more: solid sequences of 2 to max_files
  Sizes sizes;
};

uint32_t pick_size(Rng& rng, Sizes sizes) {
  if (sizes == Sizes::huge) return rng.range(0x80000000u, 0xFFFFFFFFu);
  const unsigned pick = rng.range(0, 99);
  if (pick < 5) return 0;
  if (pick < 10) return 1;
  if (pick < 30) return rng.range(2, 64);
  if (pick < 60) return rng.range(65, 4096);
  if (pick < 85) return rng.range(4097, 70000);
  return rng.range(70001, 200000);
}

// Mostly enough packed bytes for the size, sometimes far too few or many.
std::size_t pick_packed_length(Rng& rng, uint32_t size) {
  const unsigned pick = rng.range(0, 99);
  if (pick < 10) return rng.range(0, 16);
  if (pick < 20) return rng.range(17, 20000);
  const uint32_t wanted = std::min<uint32_t>(size, 60000);
  return rng.range(wanted / 4, wanted + 64);
}

struct FileCase {
  std::vector<uint8_t> packed;
  uint32_t size = 0;
  Reads reads = Reads::whole;
  uint64_t read_seed = 0;
  unsigned read_fail_at = 0;
  unsigned write_fail_at = 0;
};

FileCase make_file(Rng& rng, const Family& family) {
  FileCase f;
  f.size = pick_size(rng, family.sizes);
  f.packed = make_stream(rng, family.stream,
                         family.sizes == Sizes::huge ? rng.range(0, 3000) : pick_packed_length(rng, f.size));
  const unsigned pick = rng.range(0, 99);
  f.reads = pick < 60 ? Reads::whole : pick < 80 ? Reads::ragged : pick < 92 ? Reads::trickle : Reads::fail;
  f.read_seed = rng.next();
  f.read_fail_at = rng.range(1, 3);
  f.write_fail_at = rng.per_mille(40) ? rng.range(1, 3) : 0;
  return f;
}

class ReferenceDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { build_code_lists(); }
};

// The reference's own code sets, built from the counts and bit strings, are
// the lists the product builds.
TEST_F(ReferenceDecoderTest, CodeSetsAreTheProductLists) {
  for (int set = S0; set < CODE_SET_COUNT; ++set) {
    SCOPED_TRACE(set);
    const std::vector<reference::Code>& mine = reference::codes(static_cast<CodeSet>(set));
    const uint16_t* theirs = code_list(static_cast<CodeSet>(set));
    ASSERT_EQ(mine.size(), symbol_count(static_cast<CodeSet>(set)));
    for (std::size_t i = 0; i < mine.size(); ++i) {
      ASSERT_EQ(code_length(theirs[i]), mine[i].length) << "symbol " << i;
      ASSERT_EQ(code_bits(theirs[i]), mine[i].bits) << "symbol " << i;
    }
    EXPECT_EQ(theirs[mine.size()], 0) << "the list ends after its last symbol";
  }
}

TEST_F(ReferenceDecoderTest, DecompressFileDecodesAsTheReference) {
  static const Family families[] = {
      {"uniform, single", Stream::uniform, 120, 1, Sizes::mixed},
      {"uniform, solid", Stream::uniform, 40, 4, Sizes::mixed},
      {"mostly 0x00, single", Stream::mostly_zero, 60, 1, Sizes::mixed},
      {"mostly 0x00, solid", Stream::mostly_zero, 20, 3, Sizes::mixed},
      {"mostly 0xFF, single", Stream::mostly_ff, 60, 1, Sizes::mixed},
      {"mostly 0xFF, solid", Stream::mostly_ff, 20, 3, Sizes::mixed},
      {"segmented, single", Stream::segmented, 120, 1, Sizes::mixed},
      {"segmented, solid", Stream::segmented, 40, 4, Sizes::mixed},
      {"literal run, single", Stream::literal_run, 100, 1, Sizes::mixed},
      {"literal run, solid", Stream::literal_run, 40, 4, Sizes::mixed},
      {"huge sizes", Stream::segmented, 20, 2, Sizes::huge},
  };

  reference::Trace total;
  uint64_t seed = 1;
  for (const Family& family : families) {
    for (unsigned sequence = 0; sequence < family.sequences; ++sequence, ++seed) {
      Rng rng(seed * 0x2545F4914F6CDD1Dull);
      const unsigned files = family.max_files == 1 ? 1 : rng.range(2, family.max_files);
      // Now and then the first file already continues: from the zeroed work
      // area that allocation gives, which both sides start from.
      const bool first_continues = rng.per_mille(30);

      WorkArea area = allocate_work_area();
      ASSERT_NE(area.base, nullptr);
      build_decode_tables(*area.tables);
      auto ref = std::make_unique<reference::Decoder>();
      ref->trace = total;

      for (unsigned file = 0; file < files; ++file) {
        SCOPED_TRACE(testing::Message() << family.name << ", seed " << seed << ", file " << file);
        const FileCase c = make_file(rng, family);
        const bool continue_solid = file > 0 || first_continues;

        Source real_source{&c.packed, 0, c.reads, Rng(c.read_seed), c.read_fail_at, {}};
        Source ref_source = real_source;
        Sink real_sink{area.window, c.write_fail_at, {}, {}, {}};
        Sink ref_sink{ref->window.data(), c.write_fail_at, {}, {}, {}};
        const ReadCallback real_read = [&](uint8_t* b, uint16_t n) { return real_source(b, n); };
        const WriteCallback real_write = [&](const uint8_t* b, uint16_t n) { return real_sink(b, n); };
        const ReadCallback ref_read = [&](uint8_t* b, uint16_t n) { return ref_source(b, n); };
        const WriteCallback ref_write = [&](const uint8_t* b, uint16_t n) { return ref_sink(b, n); };

        const int expected = ref->decompress(c.size, ref_read, ref_write, continue_solid);
        const int actual = decompress_file(area, c.size, real_read, real_write, continue_solid);

        SCOPED_TRACE(testing::Message() << "size " << c.size << ", packed " << c.packed.size() << ", reads "
                                        << static_cast<int>(c.reads) << ", write fails at " << c.write_fail_at
                                        << ", continue " << continue_solid);
        ASSERT_EQ(actual, expected);
        ASSERT_EQ(real_source.asked, ref_source.asked) << "read calls";
        ASSERT_EQ(real_sink.counts, ref_sink.counts) << "write calls";
        ASSERT_EQ(real_sink.offsets, ref_sink.offsets) << "write calls";
        ASSERT_EQ(real_sink.bytes.size(), ref_sink.bytes.size());
        ASSERT_TRUE(real_sink.bytes == ref_sink.bytes)
            << "output differs from byte "
            << first_difference(reinterpret_cast<const uint8_t*>(real_sink.bytes.data()),
                                reinterpret_cast<const uint8_t*>(ref_sink.bytes.data()),
                                ref_sink.bytes.size());
        ASSERT_EQ(reference::state_differences(*area.state, ref->state), "");
        ASSERT_EQ(first_difference(area.window, ref->window.data(), WINDOW_SIZE), WINDOW_SIZE) << "window";
        ASSERT_EQ(first_difference(area.input, ref->input.data(), INPUT_REGION_SIZE), INPUT_REGION_SIZE)
            << "input buffer";
      }
      total = ref->trace;
      release_work_area(area);
    }
  }

  // The streams must reach every path of the decoder; otherwise agreement
  // above would prove little.
  struct Reached {
    const char* what;
    uint64_t count;
  };
  const Reached reached[] = {
      {"literal from H2", total.literal_set[H2]},
      {"literal from H3", total.literal_set[H3]},
      {"literal from H4", total.literal_set[H4]},
      {"literal from H5", total.literal_set[H5]},
      {"literal from H6", total.literal_set[H6]},
      {"literal mode entered", total.literal_mode_entered},
      {"literal mode rank 255", total.literal_mode_rank_255},
      {"escape ending literal mode", total.escape_end},
      {"escape match", total.escape_match},
      {"symbol 256 read as 0", total.symbol_256_as_0},
      {"short length from S0", total.short_set[S0]},
      {"short length from S1", total.short_set[S1]},
      {"short length from S2", total.short_set[S2]},
      {"short length from S3", total.short_set[S3]},
      {"short code 0", total.short_code[0]},
      {"short code 8", total.short_code[8]},
      {"short code 9", total.short_code[9]},
      {"short code 10", total.short_code[10]},
      {"short code 13", total.short_code[13]},
      {"short code 14", total.short_code[14]},
      {"short table toggle", total.short_toggle},
      {"repeat bit 1", total.repeat_bit_one},
      {"repeat bit 0", total.repeat_bit_zero},
      {"long length from U8", total.long_length_set[U8]},
      {"long length plain", total.long_length_plain},
      {"long length from H0", total.long_length_set[H0]},
      {"long length from H1", total.long_length_set[H1]},
      {"distance rank from H2", total.distance_set[H2]},
      {"distance rank from H3", total.distance_set[H3]},
      {"distance rank from H4", total.distance_set[H4]},
      {"literal list renormalised", total.renormalised_literal},
      {"distance list renormalised", total.renormalised_distance},
      {"flag list renormalised", total.renormalised_flag},
      {"bias above 176", total.bias_above_176},
      {"far length bonus", total.bonus_far},
      {"literal weight overflow", total.literal_weight_overflow},
      {"long match weight overflow", total.long_weight_overflow},
      {"flush across the window end", total.flush_wrapped},
      {"result ok", total.result_ok},
      {"result overrun", total.result_overrun},
      {"result failed", total.result_failed},
  };
  for (const Reached& r : reached) EXPECT_GT(r.count, 0u) << r.what;
}

}  // namespace
}  // namespace dezek::test
