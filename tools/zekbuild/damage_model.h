// Sound archives with a map of where each file lies, and the files a given
// damage leaves whole: what the tests and the fuzzer of damaged archives
// check reading past damage against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "zekbuild/archive_builder.h"

namespace dezek::builder {

// Text-like lines with some noise: it compresses to matches and literals
// both, and a change of `seed` makes a different file.
Bytes text_like(std::size_t size, uint32_t seed);

// Where one piece of a file lies: its header to the end of its data.
struct Piece {
  std::size_t volume = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct PlacedFile {
  std::string name;
  Bytes content;
  std::vector<Piece> pieces;  // one, or one in each of two volumes
  bool packed = false;
};

struct PlacedSet {
  std::vector<Bytes> volumes;
  std::vector<PlacedFile> files;
  bool solid = false;
};

// Twelve files of a few KiB, stored and packed by turns (all packed when
// solid); with `volumes` (1, 2, 3, 4 or 6), spread evenly over them, the
// last file of each volume going on into the next, as a chain is made.
PlacedSet placed_set(bool solid, std::size_t volumes);

// What a damage touched: bytes [from, to) of one volume; from == to marks
// the one place where bytes went in.
struct Touched {
  std::size_t volume = 0;
  std::size_t from = 0;
  std::size_t to = 0;
};

// The files whose bytes the damage left whole, by name; in a solid stream
// only the stored ones after the first file it touched.
std::set<std::string> untouched_files(const PlacedSet& set, const Touched& touched);

}  // namespace dezek::builder
