// The volume layout over many entry sequences and volume sizes, down to
// the smallest allowed: every volume within its size, every one but the
// last ending in a piece that goes on, and the pieces joining back into the
// entries, of which only those without data or of one stored byte may come
// later than their turn.
#include "zekpack/volume_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive_reader.h"

namespace dezek::test {
namespace {

using zekpack::Entry;
using zekpack::LayoutError;
using zekpack::VolumeWriter;

// Volume names of the in-memory archive, as the reader asks for them.
const std::string FIRST = "test.zek";

struct Written {
  std::map<std::string, Bytes> volumes;
  std::size_t count = 0;
};

Written write_volumes(const std::vector<Entry>& entries, uint64_t volume_size, uint16_t flags = 0) {
  std::size_t largest = FILE_HEADER_FIXED_SIZE;
  for (const Entry& e : entries) largest = std::max(largest, FILE_HEADER_FIXED_SIZE + e.name.size());
  std::vector<Bytes> volumes;
  VolumeWriter writer(flags, volume_size, largest, [&](std::size_t volume, std::span<const uint8_t> bytes) {
    if (volume == volumes.size()) volumes.emplace_back();
    ASSERT_EQ(volume + 1, volumes.size()) << "volumes out of order";
    volumes.back().insert(volumes.back().end(), bytes.begin(), bytes.end());
  });
  for (const Entry& e : entries) writer.add(e);
  writer.finish();
  Written written;
  written.count = writer.volume_count();
  EXPECT_EQ(written.count, volumes.size());
  std::string name = FIRST;
  for (Bytes& bytes : volumes) {
    written.volumes[name] = std::move(bytes);
    name = next_volume_name(name);
  }
  return written;
}

ReadArchive read_back(const Written& written) {
  return read_archive(FIRST, [&](const std::string& name) {
    auto it = written.volumes.find(name);
    return it == written.volumes.end() ? Bytes{} : it->second;
  });
}

Entry stored(const std::string& name, std::size_t size, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes content(size);
  for (uint8_t& b : content) b = static_cast<uint8_t>(rng());
  return zekpack::stored_entry(name, content);
}

bool movable(const Entry& e) { return e.packed.size() <= 1; }

// Checks the layout of `entries` in volumes of `volume_size`.
void expect_layout(const std::vector<Entry>& entries, uint64_t volume_size) {
  SCOPED_TRACE("volume size " + std::to_string(volume_size));
  const Written written = write_volumes(entries, volume_size, MAIN_FLAG_VOLUME);
  const ReadArchive archive = read_back(written);
  ASSERT_EQ(archive.volume_names.size(), written.count) << "the chain ends before the last volume";
  for (std::size_t i = 0; i < archive.volume_sizes.size(); ++i) {
    EXPECT_LE(archive.volume_sizes[i], volume_size) << archive.volume_names[i];
    EXPECT_EQ(archive.main_flags[i], MAIN_FLAG_VOLUME);
  }
  ASSERT_EQ(archive.entries.size(), entries.size());
  // Entries with data that can be cut keep their order; the others may come
  // later, never earlier.
  std::vector<std::string> expected_order;
  std::vector<std::string> actual_order;
  std::map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!movable(entries[i])) expected_order.push_back(entries[i].name);
    position[entries[i].name] = i;
  }
  std::size_t data_seen = 0;
  for (const ReadEntry& read : archive.entries) {
    const Entry& original = entries[position.at(read.name)];
    EXPECT_EQ(read.content, original.packed) << read.name;
    if (!movable(original)) {
      actual_order.push_back(read.name);
      ++data_seen;
    } else {
      std::size_t data_before = 0;
      for (std::size_t i = 0; i < position[read.name]; ++i) data_before += movable(entries[i]) ? 0u : 1u;
      EXPECT_GE(data_seen, data_before) << read.name << " came earlier than its turn";
    }
  }
  EXPECT_EQ(actual_order, expected_order);
}

// `count` entries; with `cuttable_only`, files of two bytes or more only.
std::vector<Entry> random_entries(uint64_t seed, std::size_t count, bool cuttable_only = false) {
  std::mt19937_64 rng(seed);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "e" + std::to_string(i) + std::string(rng() % 12, 'x');
    switch (cuttable_only ? 3 + rng() % 3 : rng() % 6) {
      case 0: entries.push_back(zekpack::folder_entry(name)); break;
      case 1: entries.push_back(stored(name, 0, rng())); break;
      case 2: entries.push_back(stored(name, 1, rng())); break;
      case 3: entries.push_back(stored(name, 2 + rng() % 3, rng())); break;
      default: entries.push_back(stored(name, 2 + rng() % 700, rng())); break;
    }
  }
  return entries;
}

uint64_t smallest_size(const std::vector<Entry>& entries) {
  std::size_t largest = 0;
  for (const Entry& e : entries) largest = std::max(largest, FILE_HEADER_FIXED_SIZE + e.name.size());
  return VolumeWriter::minimum_volume_size(largest);
}

// Files that can all be cut chain in volumes of every size allowed.
TEST(VolumeWriter, FilesChainInEverySizeFromTheSmallest) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Entry> entries = random_entries(seed, 40, true);
    const uint64_t smallest = smallest_size(entries);
    for (uint64_t size = smallest; size < smallest + 120; ++size) {
      expect_layout(entries, size);
      if (HasFailure()) return;
    }
  }
}

// With folders, empty files and one-byte files among them, the smallest
// volumes may not be able to take them all (see ReportsEntriesThatCannotBeChained);
// whatever the writer does write must be right, and volumes a few headers
// large must work.
TEST(VolumeWriter, MixedEntriesChainOnceVolumesHoldAFewHeaders) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Entry> entries = random_entries(seed, 60);
    const uint64_t smallest = smallest_size(entries);
    std::size_t refused = 0;
    for (uint64_t size = smallest; size < smallest + 300; size += 2) {
      try {
        expect_layout(entries, size);
      } catch (const LayoutError&) {
        ++refused;
        EXPECT_LT(size, 4 * smallest) << "refused volumes of " << size << " bytes";
      }
      if (HasFailure()) return;
    }
    EXPECT_LT(refused, 100u);
    for (const uint64_t size : {uint64_t{1000}, uint64_t{1500}, uint64_t{4096}}) expect_layout(entries, size);
  }
}

// Cases on the edges: a file that fills a volume exactly, one byte short
// of it and one byte over; runs of entries that cannot be cut at the start,
// in the middle and at the end; files larger than many volumes.
TEST(VolumeWriter, EdgeCases) {
  const uint64_t size = 400;  // 380 bytes after the marker and main header
  const std::size_t header = FILE_HEADER_FIXED_SIZE + 2;
  struct Case {
    const char* name;
    std::vector<Entry> entries;
  };
  const auto folder = [](char prefix, int i) {
    return zekpack::folder_entry(std::string{prefix, static_cast<char>('a' + i)});
  };
  std::vector<Entry> folders_first;
  for (int i = 0; i < 12; ++i) folders_first.push_back(folder('d', i));
  folders_first.push_back(stored("f1", 900, 1));
  folders_first.push_back(stored("f2", 30, 2));
  std::vector<Entry> folders_middle = {stored("f1", 300, 3)};
  for (int i = 0; i < 12; ++i) folders_middle.push_back(folder('m', i));
  folders_middle.push_back(stored("f2", 300, 4));
  const Case cases[] = {
      {"exact fit", {stored("f1", 380 - header, 5), stored("f2", 10, 6)}},
      {"one short", {stored("f1", 380 - header - 1, 7), stored("f2", 10, 8)}},
      {"one over", {stored("f1", 380 - header + 1, 9), stored("f2", 10, 10)}},
      {"two bytes then folders",
       {stored("f1", 2, 11), zekpack::folder_entry("da"), zekpack::folder_entry("db")}},
      {"large", {stored("f1", 5000, 12), zekpack::folder_entry("da"), stored("f2", 3000, 13)}},
      {"folders first", folders_first},
      {"folders in the middle", folders_middle},
      {"one-byte files",
       {stored("f1", 300, 14), stored("a1", 1, 15), stored("a2", 1, 16), stored("a3", 1, 17),
        stored("a4", 1, 18), stored("a5", 1, 19), stored("a6", 1, 20), stored("f2", 300, 21)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_layout(c.entries, size);
  }
}

TEST(VolumeWriter, WithoutVolumeSizeWritesEverythingInOrderInOneFile) {
  const std::vector<Entry> entries = random_entries(99, 40);
  const Written written = write_volumes(entries, 0);
  ASSERT_EQ(written.count, 1u);
  const ReadArchive archive = read_back(written);
  ASSERT_EQ(archive.entries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(archive.entries[i].name, entries[i].name);
    EXPECT_EQ(archive.entries[i].content, entries[i].packed);
    EXPECT_EQ(archive.entries[i].pieces.size(), 1u);
  }
}

TEST(VolumeWriter, RefusesAVolumeSizeBelowTheSmallest) {
  const uint64_t smallest = VolumeWriter::minimum_volume_size(40);
  EXPECT_THROW(VolumeWriter(0, smallest - 1, 40, [](std::size_t, std::span<const uint8_t>) {}), LayoutError);
  EXPECT_NO_THROW(VolumeWriter(0, smallest, 40, [](std::size_t, std::span<const uint8_t>) {}));
}

// Folders alone cannot be chained: no volume could end inside a file.
TEST(VolumeWriter, ReportsEntriesThatCannotBeChained) {
  std::vector<Entry> entries;
  for (int i = 0; i < 40; ++i) entries.push_back(zekpack::folder_entry("folder" + std::to_string(i + 10)));
  EXPECT_THROW(write_volumes(entries, 400), LayoutError);
  entries.push_back(stored("last", 3, 1));
  EXPECT_THROW(write_volumes(entries, 400), LayoutError);
  EXPECT_NO_THROW(write_volumes(entries, 2000));
}

}  // namespace
}  // namespace dezek::test
