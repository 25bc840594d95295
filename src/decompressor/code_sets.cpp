#include "decompressor/code_sets.h"

#include <array>

namespace dezek {
namespace {

// Word form of an explicit code written as a string of '0' and '1'.
constexpr uint16_t word(const char* bits) {
  unsigned value = 0;
  unsigned length = 0;
  for (; bits[length] != '\0'; ++length) value = value * 2 + static_cast<unsigned>(bits[length] - '0');
  return static_cast<uint16_t>((value << (16 - length)) | length);
}

// Symbols 9 to 13 share their codes across all four short-length sets.
#define SHARED_TAIL word("1100"), word("1000"), word("10010"), word("100110"), word("100111")

constexpr uint16_t kS0[] = {word("0"),
                            word("101"),
                            word("1101"),
                            word("1110"),
                            word("11110"),
                            word("111110"),
                            word("1111110"),
                            word("11111110"),
                            word("11111111"),
                            SHARED_TAIL,
                            0};
constexpr uint16_t kS1[] = {word("00"),
                            word("010"),
                            word("011"),
                            word("101"),
                            word("1101"),
                            word("1110"),
                            word("11110"),
                            word("111110"),
                            word("111111"),
                            SHARED_TAIL,
                            0};
constexpr uint16_t kS2[] = {word("0"),        word("1010"),   word("1101"),    word("1110"),
                            word("11110"),    word("111110"), word("1111110"), word("11111110"),
                            word("11111111"), SHARED_TAIL,    word("1011"),    0};
constexpr uint16_t kS3[] = {word("00"),     word("010"),  word("011"),   word("1010"),
                            word("1101"),   word("1110"), word("11110"), word("111110"),
                            word("111111"), SHARED_TAIL,  word("1011"),  0};
constexpr uint16_t kU8[] = {
    word("1"),      word("01"),      word("001"),      word("0001"),     word("00001"),
    word("000001"), word("0000001"), word("00000001"), word("00000000"), 0};
#undef SHARED_TAIL

// Number of codes of each length 1 to 12 for the canonical sets H0 to H6.
constexpr uint8_t kCodeLengthCounts[7][12] = {
    {0, 2, 1, 2, 2, 4, 5, 4, 4, 8, 0, 224},    {0, 0, 5, 2, 2, 4, 5, 4, 4, 8, 2, 220},
    {0, 0, 0, 8, 8, 8, 9, 0, 0, 0, 0, 224},    {0, 0, 0, 0, 4, 40, 16, 16, 4, 0, 47, 130},
    {0, 0, 0, 0, 2, 5, 46, 64, 116, 24, 0, 0}, {0, 0, 0, 0, 0, 2, 14, 202, 33, 6, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 255, 2, 0, 0, 0},
};

using CanonicalLists = std::array<std::array<uint16_t, 258>, 7>;

// Canonical codes: within each length, consecutive values in symbol order,
// continuing (shifted left) from the last code of the length before.
constexpr CanonicalLists make_canonical_lists() {
  CanonicalLists lists{};
  for (unsigned set = 0; set < 7; ++set) {
    unsigned code = 0;
    unsigned count = 0;
    for (unsigned length = 1; length <= 12; ++length) {
      code <<= 1;
      for (unsigned n = 0; n < kCodeLengthCounts[set][length - 1]; ++n) {
        lists[set][count++] = static_cast<uint16_t>((code << (16 - length)) | length);
        ++code;
      }
    }
    lists[set][count] = 0;
  }
  return lists;
}

constexpr CanonicalLists kCanonicalLists = make_canonical_lists();

constexpr const uint16_t* list_of(CodeSet set) {
  switch (set) {
    case S0: return kS0;
    case S1: return kS1;
    case S2: return kS2;
    case S3: return kS3;
    case U8: return kU8;
    default: return kCanonicalLists[static_cast<std::size_t>(set - H0)].data();
  }
}

// All twelve sets' entry tables, each entry the symbol modulo 256 in the low
// byte and the length of that byte's symbol in the high byte.  For symbol
// 256 of H2-H6 that is symbol 0's length, as in the byte tables.
constexpr std::array<uint16_t, CODE_ENTRY_COUNT> make_code_entries() {
  std::array<uint16_t, CODE_ENTRY_COUNT> entries{};
  for (int set = S0; set < CODE_SET_COUNT; ++set) {
    const auto s = static_cast<CodeSet>(set);
    const uint16_t* list = list_of(s);
    const unsigned width = prefix_width(s);
    unsigned lengths[258] = {};
    for (unsigned symbol = 0; list[symbol] != 0; ++symbol) lengths[symbol] = list[symbol] & 15;
    for (unsigned symbol = 0; list[symbol] != 0; ++symbol) {
      const unsigned byte = symbol & 0xFF;
      const unsigned start = list[symbol] >> (16 - width);
      const unsigned span = 1u << (width - lengths[symbol]);
      for (unsigned i = 0; i < span; ++i)
        entries[code_entry_offset(s) + start + i] = static_cast<uint16_t>(byte | lengths[byte] << 8);
    }
  }
  return entries;
}

}  // namespace

constexpr std::array<uint16_t, CODE_ENTRY_COUNT> CODE_ENTRY_TABLES = make_code_entries();

// The lists and the entry tables are built at compile time, so there is
// nothing left to do at start-up; the call stays where start-up makes it.
void build_code_lists() {}

const uint16_t* code_list(CodeSet set) { return list_of(set); }

uint8_t* lookup_table(DecodeTables& tables, CodeSet set) {
  if (set <= S3) return tables.s_lookup[set];
  if (set == U8) return tables.u8_lookup;
  if (set <= H1) return tables.h01_lookup[set - H0];
  if (set <= H3) return tables.h23_lookup[set - H2];
  return tables.h456_lookup[set - H4];
}

uint8_t* length_array(DecodeTables& tables, CodeSet set) {
  if (set <= S1) return tables.s01_lengths[set];
  if (set <= S3) return tables.s23_lengths[set - S2];
  if (set == U8) return tables.u8_lengths;
  if (set <= H1) return tables.h01_lengths[set - H0];
  return tables.h2_6_lengths[set - H2];
}

void fill_lookup_table(const uint16_t* list, uint8_t* table, uint8_t* lengths, unsigned prefix_bits) {
  for (unsigned symbol = 0; list[symbol] != 0; ++symbol) {
    const unsigned length = list[symbol] & 15;
    lengths[symbol] = static_cast<uint8_t>(length);
    const unsigned start = list[symbol] >> (16 - prefix_bits);
    const unsigned span = 1u << (prefix_bits - length);
    for (unsigned i = 0; i < span; ++i) table[start + i] = static_cast<uint8_t>(symbol);
  }
}

void build_decode_tables(DecodeTables& tables) {
  for (int set = S0; set < CODE_SET_COUNT; ++set) {
    const auto s = static_cast<CodeSet>(set);
    fill_lookup_table(code_list(s), lookup_table(tables, s), length_array(tables, s), prefix_width(s));
  }
}

}  // namespace dezek
