// The twelve fixed prefix codes of unpack version 15 and their lookup tables.
//
// No code is ever transmitted: all twelve are part of the format.  Each set
// is a list of 16-bit words, one per symbol, holding the code left-aligned
// with its length (1 to 12) in the low four bits; a 0 word ends the list.
// Every set is a complete prefix code no longer than its prefix width P, so
// a single lookup in a 2^P-byte table indexed by the next P input bits
// yields the symbol, and a per-symbol length array says how far to advance.
#pragma once

#include <array>
#include <cstdint>

namespace dezek {

enum CodeSet : int { S0, S1, S2, S3, U8, H0, H1, H2, H3, H4, H5, H6, CODE_SET_COUNT };

// Prefix width of a set: the bits a lookup is indexed by.
constexpr unsigned prefix_width(CodeSet set) { return set <= U8 ? 8 : (set <= H3 ? 12 : 10); }

// Number of symbols of a set.
constexpr unsigned symbol_count(CodeSet set) {
  return set == S0 || set == S1 ? 14 : set <= S3 ? 15 : set == U8 ? 9 : set <= H1 ? 256 : 257;
}

// The canonical lists H0 to H6 follow from their code-length counts at
// compile time, like the explicit sets S0-S3 and U8; start-up still calls
// this, and it has nothing left to do.
void build_code_lists();

// The code list of a set.
const uint16_t* code_list(CodeSet set);

// Bits of symbol `symbol`'s code, right-aligned, and its length.
inline unsigned code_bits(uint16_t word) { return (word >> 4) >> (12 - (word & 15)); }
inline unsigned code_length(uint16_t word) { return word & 15; }

// The lookup tables and code-length arrays of all twelve sets, laid out in
// the set order above: 22853 bytes in all, a region of the work area that
// the extraction run fills before its first file.  The decoding loop reads
// the combined entry tables below instead; these stay the byte-per-symbol
// description of the codes that those are checked against.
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

// The entry tables the decoding loop reads: for each set, 2^P 16-bit
// entries indexed like its lookup table, each holding the symbol modulo 256
// in the low byte and the length of that byte's symbol in the high byte.
// One load gives both, where the byte tables need a second, dependent one
// for the length; on the loop's critical path (the bit position waits for
// each code's length) that halves the latency of every code read.  They
// are compile-time data: 41 KiB, shared by every process, never built.
constexpr unsigned code_entry_offset(CodeSet set) {
  unsigned offset = 0;
  for (int s = S0; s < set; ++s) offset += 1u << prefix_width(static_cast<CodeSet>(s));
  return offset;
}
constexpr unsigned CODE_ENTRY_COUNT = code_entry_offset(CODE_SET_COUNT);
extern const std::array<uint16_t, CODE_ENTRY_COUNT> CODE_ENTRY_TABLES;

// The entry table of a set.
inline const uint16_t* code_entries(CodeSet set) { return CODE_ENTRY_TABLES.data() + code_entry_offset(set); }

// Code length of symbol 256 in H2-H6 (all one bits), which the entry tables
// cannot give: its entries read back as symbol 0 with symbol 0's length.
constexpr unsigned symbol_256_length(CodeSet set) { return set <= H3 ? 12 : set <= H5 ? 10 : 9; }

}  // namespace dezek
