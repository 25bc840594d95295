/*
 * Checks the prefix-code sets against three separate sources: bit strings written out by hand, the
 * Kraft sum, and a slow search that compares strings. The code lists are the starting point, from
 * which come the byte tables with their length arrays and the combined 16-bit entries. The first
 * tests fix the lists themselves, the next ones the tables built from them, and the last ones the
 * lookups made from 16 peeked bits. Symbol 256 runs through the file as the special case, since a
 * table byte can only hold it as 0.
 */
#include "decompressor/code_sets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace dezek::test {
namespace {

class CodeSetsTest : public ::testing::Test {
 protected:
  // The lists live behind code_list, outside any fixture object, so they are built once before the
  // first test here and only read afterwards.
  static void SetUpTestSuite() { build_code_lists(); }
};

const CodeSet kAllSets[] = {S0, S1, S2, S3, U8, H0, H1, H2, H3, H4, H5, H6};

// Collects the words up to the terminating 0. No real code can be mistaken for that terminator:
// even an all-zero code such as U8 symbol 8 is stored as 0x0008, because its length sits in the
// low four bits.
std::vector<uint16_t> list_of(CodeSet set) {
  std::vector<uint16_t> words;
  for (const uint16_t* w = code_list(set); *w != 0; ++w) words.push_back(*w);
  return words;
}

TEST_F(CodeSetsTest, StoredWordsHoldLeftAlignedCodeAndLength) {
  // Symbol 1 of S0 is 101: the three bits at the top give 0xA000, and the length 3 in the low
  // nibble makes it 0xA003.
  EXPECT_EQ(code_list(S0)[1], 0xA003);
  EXPECT_EQ(code_list(U8)[0], 0x8001);
  EXPECT_EQ(code_list(U8)[7], 0x0108);
  EXPECT_EQ(code_list(U8)[8], 0x0008);
}

TEST_F(CodeSetsTest, ExplicitSetsMatchTheFormat) {
  // Symbol by symbol, S0 S1 S2 S3; "-" where a set has no such symbol.
  const char* rows[15][4] = {
      {"0", "00", "0", "00"},
      {"101", "010", "1010", "010"},
      {"1101", "011", "1101", "011"},
      {"1110", "101", "1110", "1010"},
      {"11110", "1101", "11110", "1101"},
      {"111110", "1110", "111110", "1110"},
      {"1111110", "11110", "1111110", "11110"},
      {"11111110", "111110", "11111110", "111110"},
      {"11111111", "111111", "11111111", "111111"},
      {"1100", "1100", "1100", "1100"},
      {"1000", "1000", "1000", "1000"},
      {"10010", "10010", "10010", "10010"},
      {"100110", "100110", "100110", "100110"},
      {"100111", "100111", "100111", "100111"},
      {"-", "-", "1011", "1011"},
  };
  const CodeSet sets[4] = {S0, S1, S2, S3};
  for (int column = 0; column < 4; ++column) {
    const std::vector<uint16_t> words = list_of(sets[column]);
    std::vector<std::string> expected;
    for (const auto& row : rows)
      if (std::string(row[column]) != "-") expected.emplace_back(row[column]);
    // The sizes must match before the loop below uses one index for both lists. S0 and S1 expect
    // 14 symbols, S2 and S3 expect 15.
    ASSERT_EQ(words.size(), expected.size()) << "set S" << column;
    for (unsigned symbol = 0; symbol < words.size(); ++symbol)
      EXPECT_EQ(code_string(sets[column], symbol), expected[symbol]) << "S" << column << " symbol " << symbol;
  }
  for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(code_string(U8, k), std::string(k, '0') + "1");
  EXPECT_EQ(code_string(U8, 8), "00000000");
}

TEST_F(CodeSetsTest, CanonicalCodesRunInLengthOrder) {
  struct Case {
    CodeSet set;
    unsigned symbol;
    const char* code;
  };
  // The rows sit on both sides of a change in length, where a canonical code adds one and then
  // shifts. In H2, symbol 32 is 1111000; the next code, 1111001, grows by five zero bits to
  // 111100100000 for symbol 33. Counting on from there, symbol 256 lands exactly on twelve ones.
  const Case cases[] = {
      {H4, 0, "00000"},         {H4, 1, "00001"},          {H4, 2, "000100"},   {H4, 256, "1111111111"},
      {H2, 0, "0000"},          {H2, 7, "0111"},           {H2, 8, "10000"},    {H2, 15, "10111"},
      {H2, 16, "110000"},       {H2, 23, "110111"},        {H2, 24, "1110000"}, {H2, 32, "1111000"},
      {H2, 33, "111100100000"}, {H2, 256, "111111111111"}, {H3, 0, "00000"},    {H3, 256, "111111111111"},
      {H5, 0, "000000"},        {H5, 256, "1111111111"},   {H6, 0, "00000000"}, {H6, 254, "11111110"},
      {H6, 255, "111111110"},   {H6, 256, "111111111"},    {H0, 0, "00"},       {H1, 0, "000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(code_string(c.set, c.symbol), c.code) << "set " << c.set << " symbol " << c.symbol;
}

TEST_F(CodeSetsTest, EverySetIsCompleteAndFitsItsPrefixWidth) {
  for (const CodeSet set : kAllSets) {
    const std::vector<uint16_t> words = list_of(set);
    EXPECT_EQ(words.size(), symbol_count(set)) << "set " << set;
    const unsigned width = prefix_width(set);
    // Kraft sum in units of 2^-width: exactly 1 means 2^width units.
    unsigned long units = 0;
    for (const uint16_t word : words) {
      const unsigned length = word & 15;
      ASSERT_GE(length, 1u);
      ASSERT_LE(length, width) << "set " << set;
      // The mask selects the bits between the code and the length nibble. For length 3 it is
      // 0x1FF0, so 0xA003 passes while 0xA013 would fail.
      EXPECT_EQ(word & ((1u << (16 - length)) - 1) & ~15u, 0u) << "stray bits, set " << set;
      // A code of this length owns every index that starts with it: with a width of 8, a 3-bit
      // code counts for 32 of the 256 units. A sum below 2^width leaves indexes without a symbol,
      // and one above it means that codes overlap.
      units += 1ul << (width - length);
    }
    EXPECT_EQ(units, 1ul << width) << "set " << set;
  }
}

// Independent of fill_lookup_table: the symbol whose code is a prefix of
// `index`, found by comparing bit strings.
int symbol_by_prefix(CodeSet set, unsigned index) {
  const unsigned width = prefix_width(set);
  std::string bits;
  for (unsigned i = width; i-- > 0;) bits += ((index >> i) & 1) != 0 ? '1' : '0';
  // Stays -1 if no code fits. The search goes on after a hit so that a second match shows up as
  // -2; the caller's check for a symbol of at least 0 rejects both.
  int found = -1;
  for (unsigned symbol = 0; symbol < symbol_count(set); ++symbol) {
    const std::string code = code_string(set, symbol);
    if (bits.compare(0, code.size(), code) == 0) {
      if (found != -1) return -2;  // two codes match: not prefix-free
      found = static_cast<int>(symbol);
    }
  }
  return found;
}

TEST_F(CodeSetsTest, TablesCoverEveryIndexWithTheMatchingSymbol) {
  auto tables = std::make_unique<DecodeTables>();
  // Filling the tables with a non-zero pattern first keeps entries that the builder skips from
  // passing as symbol 0.
  std::memset(tables.get(), 0xA5, sizeof(DecodeTables));
  build_decode_tables(*tables);
  for (const CodeSet set : kAllSets) {
    const uint8_t* table = lookup_table(*tables, set);
    const uint8_t* lengths = length_array(*tables, set);
    for (unsigned index = 0; index < (1u << prefix_width(set)); ++index) {
      const int symbol = symbol_by_prefix(set, index);
      ASSERT_GE(symbol, 0) << "set " << set << " index " << index;
      // Symbol 256 does not fit a byte and is expected as 0, the same byte as symbol 0. The length
      // array has no such clash, so its loop below checks symbol 256 at its own position.
      ASSERT_EQ(table[index], symbol % 256) << "set " << set << " index " << index;
    }
    for (unsigned symbol = 0; symbol < symbol_count(set); ++symbol)
      EXPECT_EQ(lengths[symbol], code_string(set, symbol).size()) << "set " << set << " symbol " << symbol;
  }
}

TEST_F(CodeSetsTest, RegionHoldsTablesThenLengthArraysInSetOrder) {
  auto tables = std::make_unique<DecodeTables>();
  const auto* base = reinterpret_cast<const uint8_t*>(tables.get());
  // Both arrays are indexed by the set's own value, so they also fix the numbering of the sets
  // from 0 for S0 to 11 for H6. Neighbouring offsets give the room per set: H0 to H3 have 4096
  // table bytes each, and H2 to H5 have 257 length bytes, one more than H0 and H1.
  const std::size_t table_offsets[] = {0, 256, 512, 768, 1024, 1280, 5376, 9472, 13568, 17664, 18688, 19712};
  const std::size_t length_offsets[] = {20736, 20752, 20768, 20784, 20800, 21056,
                                        21312, 21568, 21825, 22082, 22339, 22596};
  for (const CodeSet set : kAllSets) {
    EXPECT_EQ(static_cast<std::size_t>(lookup_table(*tables, set) - base), table_offsets[set]) << set;
    EXPECT_EQ(static_cast<std::size_t>(length_array(*tables, set) - base), length_offsets[set]) << set;
  }
}

class LookupTest : public DecoderTest {};

// One lookup as the decoders make it: 16 peeked bits in, table byte and the
// length that byte's symbol consumes out.
TEST_F(LookupTest, PeekedBitsGiveSymbolAndLength) {
  struct Case {
    CodeSet set;
    uint16_t peeked;
    unsigned table_byte;
    unsigned consumed;
  };
  // Rows that share the bits 0xB000 show that the set decides the reading: 101 is symbol 1 in S0
  // and symbol 3 in S1, while S2 has a code 1011 of its own, symbol 14. The H6 row 0xFF80 peeks
  // the nine ones of symbol 256, yet the entry reports 8 bits, the length of symbol 0.
  const Case cases[] = {
      {H2, 0x0000, 0, 4},  // symbol 0
      {H2, 0xFFFF, 0, 4},  // symbol 256 reads back as 0, and 0's length
      {S0, 0x0000, 0, 1},  {S0, 0xFF00, 8, 8},   {S0, 0xB000, 1, 3},  // 1011: symbol 1 is 101
      {S2, 0xB000, 14, 4}, {S1, 0xB000, 3, 3},   {U8, 0x0000, 8, 8},   {U8, 0x0100, 7, 8},
      {U8, 0x8000, 0, 1},  {H6, 0xFE00, 254, 8}, {H6, 0xFF00, 255, 9}, {H6, 0xFF80, 0, 8},
      {H4, 0x0000, 0, 5},  {H4, 0x0800, 1, 5},   {H4, 0x1000, 2, 6},
  };
  for (const Case& c : cases) {
    // Only the top prefix_width bits choose the entry; at a width of 8, 0xB000 becomes index 0xB0.
    // The symbol byte is in the low half of the entry and the length in the high half.
    const uint16_t entry = code_entries(c.set)[c.peeked >> (16 - prefix_width(c.set))];
    EXPECT_EQ(entry & 0xFFu, c.table_byte) << "set " << c.set << " bits " << std::hex << c.peeked;
    EXPECT_EQ(entry >> 8, c.consumed) << "set " << c.set << " bits " << std::hex << c.peeked;
  }
  // An entry for symbol 256 carries symbol 0's length, so the true one has to come from this
  // separate function: for H2 that is 12 bits, where the entry says 4.
  for (const CodeSet set : {H2, H3, H4, H5, H6})
    EXPECT_EQ(symbol_256_length(set), code_length(code_list(set)[256])) << "set " << set;
}

// The combined entries the decoding loop reads say, for every index of every
// set, what the work area's byte table and length array say.
TEST_F(LookupTest, EntryTablesAgreeWithTheByteTables) {
  for (int s = S0; s < CODE_SET_COUNT; ++s) {
    const auto set = static_cast<CodeSet>(s);
    const uint8_t* lookup = lookup_table(*area_.tables, set);
    const uint8_t* lengths = length_array(*area_.tables, set);
    for (unsigned index = 0; index < (1u << prefix_width(set)); ++index) {
      const uint16_t entry = code_entries(set)[index];
      ASSERT_EQ(entry & 0xFFu, lookup[index]) << "set " << s << " index " << index;
      // The length is looked up through the table byte, not through the real symbol, so the
      // entries for symbol 256 must repeat lengths[0].
      ASSERT_EQ(entry >> 8, lengths[lookup[index]]) << "set " << s << " index " << index;
    }
  }
}

// Literal mode tells symbol 256 from symbol 0 by the peeked value alone.
TEST_F(LookupTest, TableByteZeroMeansSymbolZeroExactlyBelow0x1000) {
  for (const CodeSet set : {H2, H3, H4, H5, H6}) {
    const unsigned shift = 16 - prefix_width(set);
    // The step is the span of one table index, so each entry is visited once, with the unused low
    // bits at zero.
    for (unsigned peeked = 0; peeked < 0x10000; peeked += 1u << shift) {
      if ((code_entries(set)[peeked >> shift] & 0xFF) != 0) continue;
      const std::string zero = code_string(set, 0);
      std::string prefix;
      for (unsigned i = 0; i < zero.size(); ++i) prefix += ((peeked >> (15 - i)) & 1) != 0 ? '1' : '0';
      const bool symbol_zero = prefix == zero;
      // The limit works for these five sets because symbol 0 begins with at least four zero bits
      // in each, and symbol 256 is all ones. H2's 0000 covers 0x0000 to 0x0FFF exactly; H4's 00000
      // ends at 0x07FF, and the indexes from there up to 0x1000 belong to symbol 1, whose byte is
      // not 0.
      EXPECT_EQ(symbol_zero, peeked < 0x1000) << "set " << set << " bits " << std::hex << peeked;
    }
  }
}

}  // namespace
}  // namespace dezek::test
