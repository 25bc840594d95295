// The twelve fixed prefix codes of unpack version 15 and their lookup tables.
//
// No code is ever transmitted: all twelve are part of the format.  Each set
// is a list of 16-bit words, one per symbol, holding the code left-aligned
// with its length (1 to 12) in the low four bits; a 0 word ends the list.
// Every set is a complete prefix code no longer than its prefix width P, so
// a single lookup in a 2^P-byte table indexed by the next P input bits
// yields the symbol, and a per-symbol length array says how far to advance.
#pragma once

#include <cstdint>

namespace dezek {

enum CodeSet : int { S0, S1, S2, S3, U8, H0, H1, H2, H3, H4, H5, H6, CODE_SET_COUNT };

// Prefix width of a set: the bits a lookup is indexed by.
constexpr unsigned prefix_width(CodeSet set) { return set <= U8 ? 8 : (set <= H3 ? 12 : 10); }

// Number of symbols of a set.
constexpr unsigned symbol_count(CodeSet set) {
  return set == S0 || set == S1 ? 14 : set <= S3 ? 15 : set == U8 ? 9 : set <= H1 ? 256 : 257;
}

// Fills the canonical lists H0 to H6 from their code-length counts.  Called
// once at start-up; the explicit sets S0-S3 and U8 are constant data.
void build_code_lists();

// The code list of a set (valid for H0-H6 after build_code_lists).
const uint16_t* code_list(CodeSet set);

// Bits of symbol `symbol`'s code, right-aligned, and its length.
inline unsigned code_bits(uint16_t word) { return (word >> 4) >> (12 - (word & 15)); }
inline unsigned code_length(uint16_t word) { return word & 15; }

// The lookup tables and code-length arrays of all twelve sets, laid out in
// the set order above: 22853 bytes in all.
struct DecodeTables {
  uint8_t s_lookup[4][256];
  uint8_t u8_lookup[256];
  uint8_t h01_lookup[2][4096];
  uint8_t h23_lookup[2][4096];
  uint8_t h456_lookup[3][1024];
  uint8_t s01_lengths[2][14 + 2];
  uint8_t s23_lengths[2][15 + 1];
  uint8_t u8_lengths[256];
  uint8_t h01_lengths[2][256];
  uint8_t h2_6_lengths[5][257];
};
static_assert(sizeof(DecodeTables) == 22853, "the tables fill their region exactly");

// Where a set's table and length array sit inside DecodeTables.
uint8_t* lookup_table(DecodeTables& tables, CodeSet set);
uint8_t* length_array(DecodeTables& tables, CodeSet set);

// Fills one set's lookup table and code-length array from its code list.
void fill_lookup_table(const uint16_t* list, uint8_t* table, uint8_t* lengths, unsigned prefix_bits);

// Fills all twelve tables (build_code_lists must have run).
void build_decode_tables(DecodeTables& tables);

}  // namespace dezek
