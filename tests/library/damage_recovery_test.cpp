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

using builder::PlacedFile;
using builder::PlacedSet;
using builder::Touched;

// A damage: what it does to the volumes, and what it touched.
struct Damage {
  const char* what;
  std::function<void(std::vector<Bytes>&)> apply;
  Touched touched;
  bool benign = false;  // it touches no file: the run may pass for sound
  // The headers still lead from one to the next, past a file: only
  // unpacking shows the damage, and a listing cannot name that file.
  bool headers_agree = false;
};

Damage flip(const char* what, std::size_t volume, std::size_t at, uint8_t mask = 0x10) {
  return {what, [=](std::vector<Bytes>& v) { v[volume][at] ^= mask; }, {volume, at, at + 1}};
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

  void check(const PlacedSet& set, const Damage& damage) {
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

    std::map<std::string, const PlacedFile*> by_path;
    for (const PlacedFile& file : set.files) by_path[slash_path(file.name)] = &file;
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
                                       [&](const PlacedFile& file) { return file.content == content; });
        EXPECT_TRUE(whole) << rel << ", under a name no entry has, is not any file whole";
        continue;
      }
      EXPECT_EQ(content, known->second->content) << rel << " came back damaged";
      found.insert(known->second->name);
    }
    // Every file whose bytes survived came back.
    for (const std::string& name : builder::untouched_files(set, damage.touched))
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
    for (const std::string& name : builder::untouched_files(set, damage.touched))
      EXPECT_TRUE(listed.contains(name) || damage.headers_agree) << name << " not listed";

    // Salvaging writes an archive that is sound throughout, read strictly,
    // and holds every survivor whole.
    SalvageOptions salvage_options;
    salvage_options.overwrite = true;
    const SalvageSummary salvaged = salvage(archive, path("new.zek"), salvage_options);
    ASSERT_EQ(salvaged.result, SalvageResult::written);
    std::map<std::string, Bytes> kept;
    Archive sound(path("new.zek"));
    while (const Entry* entry = sound.next()) {
      EXPECT_TRUE(entry->header_intact) << entry->name;
      const Bytes content = read_rest(sound, 65536);
      EXPECT_TRUE(sound.data_ok()) << entry->name << " was kept damaged";
      kept[entry->name] = content;
    }
    EXPECT_EQ(static_cast<long>(kept.size()), salvaged.kept);
    for (const std::string& name : builder::untouched_files(set, damage.touched)) {
      const auto kept_file = kept.find(name);
      ASSERT_NE(kept_file, kept.end()) << name << " not kept";
      EXPECT_EQ(kept_file->second, by_path[slash_path(name)]->content) << name;
    }
  }
};

Damage lose(const char* what, std::size_t volume, std::size_t from, std::size_t to) {
  return {what,
          [=](std::vector<Bytes>& v) {
            v[volume].erase(v[volume].begin() + static_cast<std::ptrdiff_t>(from),
                            v[volume].begin() + static_cast<std::ptrdiff_t>(to));
          },
          {volume, from, to}};
}

// Where the data of a file's (first) piece begins.
std::size_t data_begin(const builder::PlacedFile& file) {
  return file.pieces.front().begin + FILE_HEADER_FIXED_SIZE + file.name.size();
}

std::vector<Damage> damages_of(const PlacedSet& set) {
  const builder::Piece& middle = set.files[5].pieces.front();
  const builder::Piece& later = set.files[8].pieces.front();
  const std::size_t v = middle.volume;
  const std::size_t sector = (middle.begin + 511) / 512 * 512;
  // The file before the middle one, and the middle one's whole block.
  const builder::PlacedFile& before = set.files[4];
  const std::size_t middle_block = middle.end - middle.begin;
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
       {v, sector, sector + 512}},
      {"bytes inserted",
       [=](std::vector<Bytes>& vs) {
         vs[v].insert(vs[v].begin() + static_cast<std::ptrdiff_t>(middle.begin + 40), 3, 0x55);
       },
       {v, middle.begin + 40, middle.begin + 40}},
      {"bytes lost",
       [=](std::vector<Bytes>& vs) {
         vs[v].erase(vs[v].begin() + static_cast<std::ptrdiff_t>(middle.begin + 40),
                     vs[v].begin() + static_cast<std::ptrdiff_t>(middle.begin + 45));
       },
       {v, middle.begin + 40, middle.begin + 45}},
      {"cut inside a file",
       [=](std::vector<Bytes>& vs) { vs[v].resize(middle.begin + 100); },
       {v, middle.begin + 100, SIZE_MAX - 1}},
      {"cut inside a header",
       [=](std::vector<Bytes>& vs) { vs[v].resize(middle.begin + 20); },
       {v, middle.begin + 20, SIZE_MAX - 1}},
      {"junk before the marker",
       [](std::vector<Bytes>& vs) { vs[0].insert(vs[0].begin(), 4096, 0xE9); },
       {0, 0, 0},
       true},
      {"0x1A padding after the end",
       [](std::vector<Bytes>& vs) { vs.back().insert(vs.back().end(), 700, 0x1A); },
       {set.volumes.size() - 1, SIZE_MAX - 1, SIZE_MAX - 1},
       true},
      {"garbage after the end",
       [](std::vector<Bytes>& vs) {
         for (int i = 0; i < 3000; ++i) vs.back().push_back(static_cast<uint8_t>(i * 7 + 3));
       },
       {set.volumes.size() - 1, SIZE_MAX - 1, SIZE_MAX - 1},
       true},
      flip("the main header's check", 0, 7),
      // The solid flag itself: the files decide what the stream is.
      flip("the main header's solid flag", 0, 10, 0x08),
      flip("a later file's unpacked size", later.volume, later.begin + 12),
      // The data whole, the check wrong: in a solid stream the files after
      // it unpack, but not without it.
      flip("a bit of a middle file's CRC-32", v, middle.begin + 17),
      // The next header then lies where the middle file's data began.
      lose("a middle file's whole data lost", v, data_begin(set.files[5]), middle.end),
  };
  // As many bytes lost from a file's data as the next file's whole block
  // holds: the file's claim ends just where the file after the next
  // begins, and only a look inside it finds the next.
  if (before.pieces.front().volume == v &&
      before.pieces.front().end - data_begin(before) > middle_block + 20) {
    Damage short_by_next = lose("a file's data short by the next file's block", v, data_begin(before) + 10,
                                data_begin(before) + 10 + middle_block);
    short_by_next.headers_agree = true;
    list.push_back(short_by_next);
    // And all of its data lost: its claim then holds the next file whole
    // and the header after it.
    list.push_back(lose("a file's whole data lost, more than the next file's block", v, data_begin(before),
                        before.pieces.front().end));
  }
  return list;
}

TEST_F(DamageRecoveryTest, EverySurvivingFileComesBack) {
  for (const bool solid : {false, true}) {
    const PlacedSet set = builder::placed_set(solid, 1);
    for (const Damage& damage : damages_of(set)) check(set, damage);
  }
}

TEST_F(DamageRecoveryTest, VolumesPastDamageAndAMissingVolume) {
  for (const bool solid : {false, true}) {
    const PlacedSet set = builder::placed_set(solid, 3);
    for (const Damage& damage : damages_of(set)) check(set, damage);
    Damage missing{
        "a missing middle volume", [](std::vector<Bytes>& vs) { vs[1].clear(); }, {1, 0, SIZE_MAX}};
    check(set, missing);
  }
}

// Read tolerantly, a sound archive gives back its own files and no more:
// not those of an unrelated archive beside it under the name its next
// volume would have, nor those of an archive stored whole as its last
// member.
TEST_F(DamageRecoveryTest, ASoundArchiveHoldsOnlyItsOwnFiles) {
  builder::ArchiveBuilder other;
  other.marker().main_header();
  other.file(builder::stored_file("other\\a.txt", sample_content(2000, 60)));
  other.file(builder::stored_file("other\\b.txt", sample_content(900, 61)));
  using Member = std::pair<builder::FileEntry, Bytes>;  // and its content
  const auto stored = [](const std::string& name, const Bytes& content) {
    return Member{builder::stored_file(name, content), content};
  };
  PackerState packer;
  const Bytes first_content = sample_content(2500, 62);
  const Member first{builder::packed_file("first.txt", first_content, packer, false), first_content};
  const struct {
    const char* what;
    std::vector<Member> members;
    Bytes beside;  // arc.z00, when not empty
  } cases[] = {
      {"an unrelated archive under the next volume's name",
       {first, stored("second.txt", sample_content(1200, 63))},
       other.bytes},
      {"an archive stored as the last member", {first, stored("other.zek", other.bytes)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    builder::ArchiveBuilder archive;
    archive.marker().main_header();
    std::map<std::string, Bytes> own;
    std::set<std::string> own_names;
    for (const auto& [entry, content] : c.members) {
      archive.file(entry);
      own[entry.name] = content;
      own_names.insert(entry.name);
    }
    const std::string name = write_set(c.beside.empty() ? std::vector<Bytes>{archive.bytes}
                                                        : std::vector<Bytes>{archive.bytes, c.beside});
    long damage = 0;
    const auto count = [&](const dezek::Damage&) { ++damage; };

    ListOptions list_options;
    list_options.tolerate_damage = true;
    list_options.on_damage = count;
    std::set<std::string> listed;
    for (const Entry& entry : list(name, list_options).entries) listed.insert(entry.name);
    EXPECT_EQ(listed, own_names);

    fs::remove_all(path("out"));
    ExtractOptions options;
    options.destination = path("out");
    options.tolerate_damage = true;
    options.on_damage = count;
    const ExtractSummary summary = extract(name, options);
    EXPECT_EQ(summary.files, static_cast<long>(own.size()));
    EXPECT_EQ(summary.errors, 0);
    std::set<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(path("out"))) {
      if (!item.is_regular_file()) continue;
      const std::string rel = fs::relative(item.path(), path("out")).string();
      found.insert(rel);
      EXPECT_TRUE(own.contains(rel) && read_file(item.path()) == own[rel]) << rel << " is no file whole";
    }
    EXPECT_EQ(found, own_names);

    SalvageOptions salvage_options;
    salvage_options.overwrite = true;
    salvage_options.on_damage = count;
    const SalvageSummary salvaged = salvage(name, path("new.zek"), salvage_options);
    EXPECT_EQ(salvaged.kept, static_cast<long>(own.size()));
    EXPECT_EQ(salvaged.left_out, 0);
    EXPECT_EQ(damage, 0) << "a sound archive is no damaged one";
  }
}

}  // namespace
}  // namespace dezek::library_test
