// Damages sound archives and reads them past the damage.  The input picks
// an archive (plain, solid, or a chain of three volumes), a kind of damage
// (bits flipped, a stretch zeroed, bytes inserted or lost, a cut, a volume
// gone), where it falls and what bytes it brings.  Every run must give back
// each file whose own bytes the damage left whole, byte for byte; leave
// nothing but whole files under the archive's names (a file whose name was
// damaged may come back under that name, but whole); and, where a file was
// touched, not pass for sound.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zekbuild/damage_model.h"

namespace {

namespace fs = std::filesystem;
using dezek::builder::Bytes;
using dezek::builder::PlacedSet;
using dezek::builder::Touched;

Bytes read_whole(const fs::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) {
    std::perror(file.c_str());
    __builtin_trap();
  }
  Bytes out;
  uint8_t buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(in);
  return out;
}

// The bytes of [from, to) that `after` changed from `before` (same length):
// the range from the first to the last changed, or none.
Touched changed(std::size_t v, const Bytes& before, const Bytes& after, std::size_t from, std::size_t to) {
  while (from < to && before[from] == after[from]) ++from;
  while (to > from && before[to - 1] == after[to - 1]) --to;
  if (from == to) return {v, SIZE_MAX - 1, SIZE_MAX - 1};  // nothing changed: nothing touched
  return {v, from, to};
}

// Applies the damage the input describes; returns what it touched.
Touched damage(std::vector<Bytes>& volumes, const uint8_t* data, std::size_t size) {
  const std::size_t v = data[1] % volumes.size();
  Bytes& bytes = volumes[v];
  const Bytes before = bytes;
  const std::size_t at =
      (data[2] | (data[3] << 8) | (static_cast<std::size_t>(data[4]) << 16)) % bytes.size();
  const uint8_t* more = data + 6;
  const std::size_t more_size = size - 6;
  const std::size_t length = std::min<std::size_t>(1 + data[5] * 4u, bytes.size() - at);
  const auto begin = [&bytes](std::size_t i) { return bytes.begin() + static_cast<std::ptrdiff_t>(i); };
  switch (data[0] % 6) {
    case 0:  // bits flipped, from the input's bytes
      for (std::size_t i = 0; i < more_size && at + i < bytes.size(); ++i) bytes[at + i] ^= more[i];
      return changed(v, before, bytes, at, std::min(bytes.size(), at + more_size));
    case 1:  // a stretch zeroed
      std::fill(begin(at), begin(at + length), 0);
      return changed(v, before, bytes, at, at + length);
    case 2:  // bytes inserted
      if (more_size == 0) return {v, SIZE_MAX - 1, SIZE_MAX - 1};
      bytes.insert(begin(at), more, more + more_size);
      return {v, at, at};
    case 3:  // bytes lost
      bytes.erase(begin(at), begin(at + length));
      return {v, at, at + length};
    case 4:  // a cut
      bytes.resize(at);
      return {v, at, SIZE_MAX};
    default:  // a volume gone (the first stays: the reading starts there)
      if (volumes.size() == 1 || v == 0) return {v, SIZE_MAX - 1, SIZE_MAX - 1};
      bytes.clear();
      return {v, 0, SIZE_MAX};
  }
}

// Whether the damage must show: it changed some file's data (a header may
// be hit so that what is left is a sound archive of fewer files, which the
// table of damage classes covers case by case), or it cut a file, or took
// one piece of a split file and left another.  A file wholly inside what
// was removed leaves no trace.
bool leaves_trace(const PlacedSet& set, const Touched& touched, bool removed) {
  for (const dezek::builder::PlacedFile& file : set.files) {
    bool taken = false, left = false;
    for (const dezek::builder::Piece& piece : file.pieces) {
      const bool same_volume = piece.volume == touched.volume;
      const std::size_t data = piece.begin + 32 + file.name.size();
      if (!removed && same_volume && touched.from < piece.end &&
          std::max(touched.to, touched.from + 1) > data)
        return true;
      const bool overlaps = same_volume && touched.from < piece.end && touched.to > piece.begin;
      const bool inside = same_volume && touched.from <= piece.begin && touched.to >= piece.end;
      if (removed && overlaps && !inside) return true;
      (inside ? taken : left) = true;
    }
    // A file split over volumes that lost one piece and kept another.
    if (removed && taken && left) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dezek;
  static const PlacedSet sets[3] = {builder::placed_set(false, 1), builder::placed_set(true, 1),
                                    builder::placed_set(false, 3)};
  static const std::string dir = fuzz::scratch_dir() + "/damage";
  static const std::string names[3] = {dir + "/arc.zek", dir + "/arc.z00", dir + "/arc.z01"};
  if (size < 6) return 0;
  const PlacedSet& set = sets[(data[0] / 6) % 3];
  std::vector<Bytes> volumes = set.volumes;
  const Touched touched = damage(volumes, data, size);

  fs::remove_all(dir);
  fs::create_directories(dir);
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    if (i == 0 || !volumes[i].empty()) fuzz::write_file(names[i], volumes[i].data(), volumes[i].size());
  }
  ExtractOptions options;
  options.destination = dir + "/out";
  options.tolerate_damage = true;
  options.keep_damaged = false;
  long damage_told = 0;
  options.on_damage = [&](const Damage& d) { damage_told += d.kind != DamageKind::data_before_archive; };
  ExtractSummary summary;
  try {
    summary = extract(names[0], options);
  } catch (const Error& error) {
    // Only a first volume that no longer holds an archive at all may stop
    // a tolerant run.
    if (error.code() != ErrorCode::not_an_archive || touched.volume != 0) __builtin_trap();
    return 0;
  }

  std::set<std::string> found;
  if (fs::exists(options.destination)) {
    for (const auto& item : fs::recursive_directory_iterator(options.destination)) {
      if (!item.is_regular_file()) continue;
      const Bytes content = read_whole(item.path());
      const std::string rel = fs::relative(item.path(), options.destination).string();
      bool whole = false;
      for (const builder::PlacedFile& file : set.files) {
        if (file.content != content) continue;
        whole = true;
        if (slash_path(file.name) == rel) found.insert(file.name);
      }
      // Damaged content under any name is the one thing that must never be.
      if (!whole) __builtin_trap();
    }
  }
  const std::set<std::string> untouched = builder::untouched_files(set, touched);
  for (const std::string& name : untouched) {
    if (!found.contains(name)) __builtin_trap();
  }
  // Damage that leaves a trace must not pass for sound.  What removes
  // whole files and nothing else (a cut, or bytes lost, exactly at their
  // edges) leaves an archive that is sound as it stands.
  // A run that passes for sound must have given back every file whole: a
  // hit on bits the decoder never reads (the slack at a stream's end)
  // changes nothing.
  if (found.size() < set.files.size() && leaves_trace(set, touched, (data[0] % 6) >= 3) &&
      summary.errors + summary.damage + summary.broken_headers + damage_told == 0)
    __builtin_trap();
  return 0;
}
