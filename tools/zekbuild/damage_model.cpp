/*
 * Builds repeatable sample archives while recording the byte range of each file piece, then works
 * out from those ranges which files a damaged range leaves alone. The ranges come from the
 * builder's buffer length before and after each piece is appended. The files must stay in the
 * order they were packed, because in a solid set damage to one carries forward to those after it.
 */
#include "zekbuild/damage_model.h"

namespace dezek::builder {

// Unsigned wraparound arithmetic makes the bytes depend on `size` and `seed` alone. Each line
// carries 0 to 11 noise bytes, and the last line is cut to reach the exact size.
Bytes text_like(std::size_t size, uint32_t seed) {
  Bytes out;
  out.reserve(size);
  uint32_t state = seed * 2654435761u + 12345u;
  std::size_t line = 0;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    std::string text = "line " + std::to_string(line++) + " of file " + std::to_string(seed) + ": ";
    const unsigned noise = (state >> 16) % 12;
    for (unsigned i = 0; i < noise; ++i) {
      state = state * 1103515245u + 12345u;
      text += static_cast<char>(state >> 24);
    }
    text += " the quick brown fox jumps over the lazy dog\n";
    out.insert(out.end(), text.begin(), text.end());
  }
  out.resize(size);
  return out;
}

PlacedSet placed_set(bool solid, std::size_t volumes) {
  constexpr std::size_t FILES = 12;
  PlacedSet set;
  set.solid = solid;
  PackerState packer;
  const uint16_t flags = static_cast<uint16_t>((solid ? 0x08 : 0) | (volumes > 1 ? 0x01 : 0));
  const std::size_t per_volume = FILES / (volumes == 0 ? 1 : volumes);
  ArchiveBuilder archive;
  archive.marker().main_header({.flags = flags});
  bool first_packed = true;
  for (std::size_t i = 0; i < FILES; ++i) {
    PlacedFile placed;
    placed.name = "dir\\file" + std::to_string(i) + ".txt";
    placed.content = text_like(1500 + 700 * i, static_cast<uint32_t>(i + 1));
    placed.packed = solid || i % 2 == 1;
    const FileEntry entry = placed.packed
                                ? packed_file(placed.name, placed.content, packer, solid && !first_packed)
                                : stored_file(placed.name, placed.content);
    if (placed.packed) first_packed = false;
    // With 3 volumes `per_volume` is 4, so the files at index 3 and 7 are split; index 11 is not,
    // as no volume follows it.
    const bool splits = (i + 1) % per_volume == 0 && i + 1 < FILES;
    const std::vector<FileEntry> pieces =
        splits ? split_pieces(entry, {entry.packed.size() / 2}) : std::vector<FileEntry>{entry};
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      // The second piece opens the next volume. The finished bytes must be stored first, which
      // also makes `set.volumes.size()` the index of the volume now being written.
      if (p == 1) {
        set.volumes.push_back(archive.bytes);
        archive = ArchiveBuilder();
        archive.marker().main_header({.flags = flags});
      }
      Piece piece{set.volumes.size(), archive.bytes.size(), 0};
      archive.file(pieces[p]);
      piece.end = archive.bytes.size();
      placed.pieces.push_back(piece);
    }
    set.files.push_back(std::move(placed));
  }
  set.volumes.push_back(archive.bytes);
  return set;
}

std::set<std::string> untouched_files(const PlacedSet& set, const Touched& touched) {
  std::set<std::string> out;
  bool stream_broken = false;
  for (const PlacedFile& file : set.files) {
    bool hit = false;
    for (const Piece& piece : file.pieces) {
      if (piece.volume != touched.volume) continue;
      // An insertion exactly at a piece's begin or end falls outside it, so only a place strictly
      // inside counts.
      if (touched.to == touched.from)
        hit = hit || (touched.from > piece.begin && touched.from < piece.end);
      else
        hit = hit || (touched.from < piece.end && touched.to > piece.begin);
    }
    // Later files of a solid stream need the state left by earlier ones, so one hit also rules out
    // the packed files after it, even in other volumes.
    if (hit && set.solid) stream_broken = true;
    if (!hit && !(stream_broken && file.packed)) out.insert(file.name);
  }
  return out;
}

}  // namespace dezek::builder
