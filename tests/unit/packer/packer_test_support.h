// Helpers for the packer tests: the real decoder behind a small wrapper,
// a field-by-field comparison of the packer's model with the decoder's
// state, test payloads (synthetic and found on the machine).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "decompressor/code_sets.h"
#include "decompressor/decoder_state.h"
#include "decompressor/decompress.h"
#include "decompressor/work_area.h"
#include "packer/packer.h"

namespace dezek::test {

// A work area with its tables built, decoding one packed file at a time and
// keeping its state between files as an extraction run does.
class Unpacker {
 public:
  Unpacker() {
    build_code_lists();
    area_ = allocate_work_area();
    build_decode_tables(*area_.tables);
  }
  ~Unpacker() { release_work_area(area_); }
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  // Decodes `packed` as a file of `size` bytes; the result code lands in `result`.
  std::vector<uint8_t> unpack(std::span<const uint8_t> packed, std::size_t size, bool continue_solid,
                              int* result = nullptr) {
    std::size_t offset = 0;
    std::vector<uint8_t> out;
    const ReadCallback read = [&](uint8_t* buffer, uint16_t count) {
      const std::size_t n = std::min<std::size_t>(count, packed.size() - offset);
      std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer);
      offset += n;
      return static_cast<int>(n);
    };
    const WriteCallback write = [&](const uint8_t* buffer, uint16_t count) {
      out.insert(out.end(), buffer, buffer + count);
      return static_cast<int>(count);
    };
    const int code = decompress_file(area_, static_cast<uint32_t>(size), read, write, continue_solid);
    if (result != nullptr) *result = code;
    return out;
  }

  const DecoderState& state() const { return *area_.state; }
  const uint8_t* window() const { return area_.window; }

 private:
  WorkArea area_;
};

// Every field of the two states, so that a mismatch names the field.
inline void expect_same_state(const DecoderState& model, const DecoderState& decoder) {
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  EXPECT_TRUE(same(model.literal_ranks, decoder.literal_ranks)) << "literal_ranks";
  EXPECT_TRUE(same(model.literal_places, decoder.literal_places)) << "literal_places";
  EXPECT_TRUE(same(model.short_distance_list, decoder.short_distance_list)) << "short_distance_list";
  EXPECT_TRUE(same(model.distance_ranks, decoder.distance_ranks)) << "distance_ranks";
  EXPECT_TRUE(same(model.distance_places, decoder.distance_places)) << "distance_places";
  EXPECT_TRUE(same(model.flag_ranks, decoder.flag_ranks)) << "flag_ranks";
  EXPECT_TRUE(same(model.flag_places, decoder.flag_places)) << "flag_places";
  EXPECT_EQ(model.literal_rank_avg, decoder.literal_rank_avg);
  EXPECT_EQ(model.distance_rank_avg, decoder.distance_rank_avg);
  EXPECT_EQ(model.short_length_avg, decoder.short_length_avg);
  EXPECT_EQ(model.long_length_avg, decoder.long_length_avg);
  EXPECT_EQ(model.long_match_bias, decoder.long_match_bias);
  EXPECT_EQ(model.literal_run_count, decoder.literal_run_count);
  EXPECT_EQ(model.literal_mode, decoder.literal_mode);
  EXPECT_EQ(model.literal_weight, decoder.literal_weight);
  EXPECT_EQ(model.long_match_weight, decoder.long_match_weight);
  EXPECT_EQ(model.length_bonus_distance, decoder.length_bonus_distance);
  EXPECT_EQ(model.short_table_select, decoder.short_table_select);
  EXPECT_EQ(model.flushed_pos, decoder.flushed_pos);
  EXPECT_EQ(model.last_distance, decoder.last_distance);
  EXPECT_EQ(model.last_length, decoder.last_length);
  EXPECT_TRUE(same(model.old_distances, decoder.old_distances)) << "old_distances";
  EXPECT_EQ(model.old_distance_next, decoder.old_distance_next);
}

// Decodes `packed` and checks the bytes, the decoder's result and that the
// packer's model and window are what the decoder holds afterwards.
inline void expect_decodes(Unpacker& unpacker, const PackerState& packer, std::span<const uint8_t> packed,
                           std::span<const uint8_t> data, bool continue_solid) {
  int result = -2;
  const std::vector<uint8_t> out = unpacker.unpack(packed, data.size(), continue_solid, &result);
  EXPECT_EQ(result, DECODE_OK);
  ASSERT_EQ(out.size(), data.size());
  const auto first_difference = std::mismatch(out.begin(), out.end(), data.begin());
  ASSERT_TRUE(first_difference.first == out.end())
      << "first wrong byte at " << (first_difference.first - out.begin()) << " of " << data.size();
  expect_same_state(packer.model, unpacker.state());
  EXPECT_TRUE(std::equal(packer.window.begin(), packer.window.end(), unpacker.window())) << "window";
}

// Packs `data` and checks it decodes (expect_decodes).
inline void expect_round_trip(PackerState& packer, Unpacker& unpacker, std::span<const uint8_t> data,
                              const PackOptions& options, bool continue_solid, PackStats* stats = nullptr) {
  const std::vector<uint8_t> packed = pack(packer, data, options, continue_solid, stats);
  expect_decodes(unpacker, packer, packed, data, continue_solid);
}

// ------------------------------------------------------------- payloads

using Bytes = std::vector<uint8_t>;

inline Bytes random_bytes(std::size_t n, uint64_t seed, unsigned alphabet = 256) {
  std::mt19937_64 rng(seed);
  Bytes out(n);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng() % alphabet);
  return out;
}

inline Bytes periodic_bytes(std::size_t n, std::size_t period, uint64_t seed) {
  const Bytes unit = random_bytes(period, seed);
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = unit[i % period];
  return out;
}

// Word salad over a small vocabulary: text-like statistics, many short and
// medium matches at all distances.
inline Bytes text_like(std::size_t n, uint64_t seed) {
  static const char* const words[] = {
      "the",    "of",      "archive", "window", "literal", "match",   "distance", "rank", "flag",
      "byte",   "and",     "to",      "a",      "in",      "decoder", "length",   "code", "set",
      "weight", "average", "solid",   "file",   "volume",  "header",  "stream",   "bits", "table"};
  std::mt19937_64 rng(seed);
  Bytes out;
  out.reserve(n + 16);
  while (out.size() < n) {
    const std::string w = words[rng() % std::size(words)];
    out.insert(out.end(), w.begin(), w.end());
    const unsigned r = static_cast<unsigned>(rng() % 16);
    out.push_back(r == 0 ? '\n' : r == 1 ? ',' : ' ');
  }
  out.resize(n);
  return out;
}

// Alternating stretches of zeros, text, random bytes, a small alphabet,
// short periods and copies from 32 to 64 KiB back: something for every
// token kind and code set.
inline Bytes mixed_corpus(std::size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes out;
  out.reserve(n + 70000);
  unsigned kind = 0;
  while (out.size() < n) {
    const std::size_t len = 2000 + rng() % 6000;
    Bytes part;
    switch (kind++ % 6) {
      case 0: part.assign(len, 0); break;
      case 1: part = text_like(len, rng()); break;
      case 2: part = random_bytes(len, rng()); break;
      case 3: part = random_bytes(len, rng(), 4); break;
      case 4: {
        // One draw per statement: argument order would differ between compilers.
        const std::size_t period = 1 + rng() % 300;
        part = periodic_bytes(len, period, rng());
        break;
      }
      default:
        if (const std::size_t back = 32768 + rng() % 30000; out.size() >= back) {
          const std::size_t from = out.size() - back;
          part.assign(out.begin() + static_cast<std::ptrdiff_t>(from),
                      out.begin() + static_cast<std::ptrdiff_t>(from + len));
        } else {
          part = text_like(len, rng());
        }
        break;
    }
    out.insert(out.end(), part.begin(), part.end());
  }
  out.resize(n);
  return out;
}

// The start of a file on the machine, or nothing when it is missing.
inline std::optional<Bytes> file_prefix(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes out(limit);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(limit));
  out.resize(static_cast<std::size_t>(in.gcount()));
  if (out.empty()) return std::nullopt;
  return out;
}

// Several hundred KB of English prose: the licence texts, concatenated.
inline std::optional<Bytes> machine_text() {
  static const char* const names[] = {"GPL-3", "LGPL-2.1", "MPL-1.1", "LGPL-2",     "GFDL-1.3", "GFDL-1.2",
                                      "GPL-2", "MPL-2.0",  "GPL-1",   "Apache-2.0", "Artistic"};
  Bytes out;
  for (const char* name : names) {
    if (auto part = file_prefix(std::string("/usr/share/common-licenses/") + name, 1 << 20)) {
      out.insert(out.end(), part->begin(), part->end());
    }
  }
  if (out.size() < 100000) return std::nullopt;
  return out;
}

// Several hundred KB of machine code and data from an installed binary.
inline std::optional<Bytes> machine_binary() {
  for (const char* path : {"/usr/bin/cmake", "/usr/bin/ctest", "/usr/bin/perl", "/bin/bash"}) {
    if (auto bytes = file_prefix(path, 320 * 1024); bytes && bytes->size() > 100000) return bytes;
  }
  return std::nullopt;
}

}  // namespace dezek::test
