// Reading past damage: for each kind of damage an old archive meets (bit
// flips in headers and data, a zeroed sector, bytes inserted or lost, a
// cut, junk before the archive or after it, a missing volume, a damaged
// main header), every file whose own bytes were untouched comes back whole,
// nothing damaged is left under a file's name, and the run never passes
// for sound.  What must come back is worked out from where each file's
// header and data lie, not written down by hand.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "archive/format.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::packed_file;
using builder::stored_file;

// Where a file's bytes lie: one piece, or one in each of two volumes.
struct Piece {
  std::size_t volume = 0;
  std::size_t begin = 0;  // its header
  std::size_t end = 0;    // past its data
};

struct Placed {
  std::string name;
  Bytes content;
  std::vector<Piece> pieces;
  bool packed = false;
};

struct BuiltSet {
  std::vector<Bytes> volumes;
  std::vector<Placed> files;
  bool solid = false;
};

// Twelve files of a few KiB, stored and packed by turns (all packed when
// solid); with `volumes`, four to a volume, the last of each going on into
// the next, as a chain of volumes is made.
BuiltSet build_set(bool solid, std::size_t volumes) {
  BuiltSet set;
  set.solid = solid;
  PackerState packer;
  const uint16_t flags = (solid ? MAIN_FLAG_SOLID : 0) | (volumes > 1 ? MAIN_FLAG_VOLUME : 0);
  const std::size_t per_volume = 12 / volumes;
  builder::ArchiveBuilder archive;
  archive.marker().main_header({.flags = flags});
  bool first_packed = true;
  for (std::size_t i = 0; i < 12; ++i) {
    Placed placed;
    placed.name = "dir\\file" + std::to_string(i) + ".txt";
    placed.content = sample_content(1500 + 700 * i, static_cast<uint32_t>(i + 1));
    placed.packed = solid || i % 2 == 1;
    const builder::FileEntry entry =
        placed.packed ? packed_file(placed.name, placed.content, packer, solid && !first_packed)
                      : stored_file(placed.name, placed.content);
    if (placed.packed) first_packed = false;
    const bool splits = (i + 1) % per_volume == 0 && i + 1 < 12;
    const std::vector<builder::FileEntry> pieces =
        splits ? split_pieces(entry, {entry.packed.size() / 2}) : std::vector<builder::FileEntry>{entry};
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      if (p == 1) {
        set.volumes.push_back(archive.bytes);
        archive = builder::ArchiveBuilder();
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

// A damage: what it does to the volumes, and which byte range of which
// volume it touches (for an insertion, the one place it goes in).
struct Damage {
  const char* what;
  std::function<void(std::vector<Bytes>&)> apply;
  std::size_t volume;
  std::size_t from, to;  // touched: [from, to); to == from marks a point
  bool benign = false;   // it touches no file: the run may pass for sound
};

Damage flip(const char* what, std::size_t volume, std::size_t at, uint8_t mask = 0x10) {
  return {what, [=](std::vector<Bytes>& v) { v[volume][at] ^= mask; }, volume, at, at + 1};
}

// The files that must come back: those whose bytes lie wholly outside the
// damage, and in a solid stream only those before the first damaged one.
std::set<std::string> survivors(const BuiltSet& set, const Damage& damage) {
  std::set<std::string> out;
  bool stream_broken = false;
  for (const Placed& file : set.files) {
    bool hit = false;
    for (const Piece& piece : file.pieces) {
      if (piece.volume != damage.volume) continue;
      if (damage.to == damage.from)
        hit = hit || (damage.from > piece.begin && damage.from < piece.end);
      else
        hit = hit || (damage.from < piece.end && damage.to > piece.begin);
    }
    if (hit && set.solid) stream_broken = true;
    if (!hit && !(stream_broken && file.packed)) out.insert(file.name);
  }
  return out;
}

class DamageRecoveryTest : public LibraryTest {
 protected:
  std::string write_set(const std::vector<Bytes>& volumes) {
    for (const char* stale : {"arc.zek", "arc.z00", "arc.z01", "arc.z02"}) fs::remove(path(stale));
    write("arc.zek", volumes[0]);
    for (std::size_t i = 1; i < volumes.size(); ++i) {
      if (!volumes[i].empty() || i == 0) write("arc.z0" + std::to_string(i - 1), volumes[i]);
    }
    return path("arc.zek");
  }

  void check(const BuiltSet& set, const Damage& damage) {
    SCOPED_TRACE(std::string(set.solid ? "solid, " : "") + std::to_string(set.volumes.size()) +
                 " volume(s), " + damage.what);
    std::vector<Bytes> volumes = set.volumes;
    damage.apply(volumes);
    const std::string archive = write_set(volumes);
    fs::remove_all(path("out"));

    ExtractOptions options;
    options.destination = path("out");
    options.tolerate_damage = true;
    options.keep_damaged = false;
    long reported = 0;
    options.on_damage = [&](const dezek::Damage& d) {
      if (d.kind != DamageKind::data_before_archive) ++reported;
    };
    ExtractSummary summary;
    try {
      summary = extract(archive, options);
    } catch (const Error& error) {
      ADD_FAILURE() << "tolerant extraction failed: " << error.what();
      return;
    }

    std::map<std::string, const Placed*> by_path;
    for (const Placed& file : set.files) by_path[slash_path(file.name)] = &file;
    // Nothing damaged under a file's name: what is there is whole.  A
    // file whose name was damaged may come back under that name, but only
    // with its content whole.
    std::set<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(path("out"))) {
      if (!item.is_regular_file()) continue;
      const std::string rel = fs::relative(item.path(), path("out")).string();
      const Bytes content = read_file(item.path());
      const auto known = by_path.find(rel);
      if (known == by_path.end()) {
        const bool whole = std::any_of(set.files.begin(), set.files.end(),
                                       [&](const Placed& file) { return file.content == content; });
        EXPECT_TRUE(whole) << rel << ", under a name no entry has, is not any file whole";
        continue;
      }
      EXPECT_EQ(content, known->second->content) << rel << " came back damaged";
      found.insert(known->second->name);
    }
    // Every file whose bytes survived came back.
    for (const std::string& name : survivors(set, damage))
      EXPECT_TRUE(found.contains(name)) << name << " was not given back";
    // And the run does not pass for sound.
    if (!damage.benign) {
      EXPECT_GT(summary.errors + summary.damage + summary.broken_headers + reported, 0);
    }

    // The listing reads past the same damage, and names every survivor.
    ListOptions list_options;
    list_options.tolerate_damage = true;
    const Listing listing = list(archive, list_options);
    std::set<std::string> listed;
    for (const Entry& entry : listing.entries) listed.insert(entry.name);
    for (const std::string& name : survivors(set, damage))
      EXPECT_TRUE(listed.contains(name)) << name << " not listed";
  }
};

std::vector<Damage> damages_of(const BuiltSet& set) {
  const Piece& middle = set.files[5].pieces.front();
  const Piece& later = set.files[8].pieces.front();
  const std::size_t v = middle.volume;
  const std::size_t sector = (middle.begin + 511) / 512 * 512;
  std::vector<Damage> list = {
      flip("a bit of a middle file's packed size", v, middle.begin + 8),
      flip("a bit of a middle file's header size", v, middle.begin + 6, 0x01),
      flip("a bit of a middle file's name", v, middle.begin + 32),
      flip("a bit of a middle file's data", v, middle.end - 100),
      // 512 bytes on a 512-byte boundary inside the middle file, as a disk
      // loses them.
      {"a zeroed sector",
       [=](std::vector<Bytes>& vs) {
         std::fill(vs[v].begin() + static_cast<std::ptrdiff_t>(sector),
                   vs[v].begin() + static_cast<std::ptrdiff_t>(sector + 512), 0);
       },
       v, sector, sector + 512},
      {"bytes inserted",
       [=](std::vector<Bytes>& vs) {
         vs[v].insert(vs[v].begin() + static_cast<std::ptrdiff_t>(middle.begin + 40), 3, 0x55);
       },
       v, middle.begin + 40, middle.begin + 40},
      {"bytes lost",
       [=](std::vector<Bytes>& vs) {
         vs[v].erase(vs[v].begin() + static_cast<std::ptrdiff_t>(middle.begin + 40),
                     vs[v].begin() + static_cast<std::ptrdiff_t>(middle.begin + 45));
       },
       v, middle.begin + 40, middle.begin + 45},
      {"cut inside a file", [=](std::vector<Bytes>& vs) { vs[v].resize(middle.begin + 100); }, v,
       middle.begin + 100, SIZE_MAX - 1},
      {"cut inside a header", [=](std::vector<Bytes>& vs) { vs[v].resize(middle.begin + 20); }, v,
       middle.begin + 20, SIZE_MAX - 1},
      {"junk before the marker", [](std::vector<Bytes>& vs) { vs[0].insert(vs[0].begin(), 4096, 0xE9); }, 0,
       0, 0, true},
      {"0x1A padding after the end",
       [](std::vector<Bytes>& vs) { vs.back().insert(vs.back().end(), 700, 0x1A); }, set.volumes.size() - 1,
       SIZE_MAX - 1, SIZE_MAX - 1, true},
      {"garbage after the end",
       [](std::vector<Bytes>& vs) {
         for (int i = 0; i < 3000; ++i) vs.back().push_back(static_cast<uint8_t>(i * 7 + 3));
       },
       set.volumes.size() - 1, SIZE_MAX - 1, SIZE_MAX - 1, true},
      flip("the main header's check", 0, 7),
      flip("a later file's unpacked size", later.volume, later.begin + 12),
  };
  return list;
}

TEST_F(DamageRecoveryTest, EverySurvivingFileComesBack) {
  for (const bool solid : {false, true}) {
    const BuiltSet set = build_set(solid, 1);
    for (const Damage& damage : damages_of(set)) check(set, damage);
  }
}

TEST_F(DamageRecoveryTest, VolumesPastDamageAndAMissingVolume) {
  for (const bool solid : {false, true}) {
    const BuiltSet set = build_set(solid, 3);
    for (const Damage& damage : damages_of(set)) check(set, damage);
    Damage missing{"a missing middle volume", [](std::vector<Bytes>& vs) { vs[1].clear(); }, 1, 0, SIZE_MAX};
    check(set, missing);
  }
}

}  // namespace
}  // namespace dezek::library_test
