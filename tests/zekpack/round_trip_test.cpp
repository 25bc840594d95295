// zekpack over a mixed tree in every mode, read back by the test reader:
// the archive must give back exactly the tree, with its volumes within
// their size, chained as readers expect, and nothing else left on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_tree.h"
#include "zekpack/names.h"

namespace dezek::test {
namespace {

// Texts, machine code, noise, a file over 1 MB, this project's own source
// tree, hundreds of small files, empty files and folders, and names with
// and without capitals.
void build_tree(const fs::path& root) {
  write_file(root / "docs" / "guide.txt", prose(40000, 1));
  Bytes licences = machine_file("/usr/share/common-licenses/GPL-3", 40000);
  write_file(root / "docs" / "licence.txt", licences.empty() ? prose(30000, 2) : licences);
  write_file(root / "Docs Upper" / "README.TXT", text_bytes("Read me.\n"));
  Bytes tool = machine_file("/usr/bin/cmake", 200000);
  write_file(root / "bin" / "tool", tool.empty() ? noise(200000, 3) : tool);
  write_file(root / "bin" / "noise.dat", noise(30000, 4));
  Bytes big = prose(500000, 5);
  const Bytes tail = noise(100000, 6);
  big.insert(big.end(), tail.begin(), tail.end());
  big.insert(big.end(), 300000, 0);
  const Bytes again = prose(200000, 5);
  big.insert(big.end(), again.begin(), again.end());
  write_file(root / "big" / "mixed.dat", big);
  fs::create_directories(root / "src");
  fs::copy(fs::path(DEZEK_SOURCE_DIR) / "src" / "archive", root / "src" / "archive",
           fs::copy_options::recursive);
  fs::copy(fs::path(DEZEK_SOURCE_DIR) / "src" / "zekpack", root / "src" / "zekpack",
           fs::copy_options::recursive);
  std::mt19937_64 rng(7);
  for (int i = 0; i < 400; ++i) {
    const std::string folder = "many/f" + std::to_string(i % 23);
    const std::size_t size = rng() % 5 == 0 ? rng() % 3 : rng() % 600;
    write_file(root / folder / ("n" + std::to_string(i) + ".txt"),
               prose(size, 100 + static_cast<uint64_t>(i)));
  }
  write_file(root / "empty.txt", {});
  write_file(root / "one.txt", text_bytes("x"));
  write_file(root / "MixedCase" / "Empty.TXT", {});
  fs::create_directories(root / "empty folder" / "inner");
  fs::create_directories(root / "deep" / "a" / "b" / "c" / "d");
}

struct Mode {
  const char* name;
  std::vector<std::string> options;
  uint64_t volume_size = 0;
};

const Mode kModes[] = {
    {"plain", {}},
    {"solid", {"-s"}},
    {"store_only", {"-0"}},
    {"fastest", {"-1"}},
    {"volumes", {"-1", "-v", "65536"}, 65536},
    {"small_volumes", {"-1", "-v", "2000"}, 2000},
    {"solid_volumes", {"-s", "-1", "-v", "9000"}, 9000},
    {"store_only_volumes", {"-0", "-v", "3k"}, 3072},
};

class RoundTrip : public ::testing::TestWithParam<Mode> {};

TEST_P(RoundTrip, ArchiveGivesBackTheTree) {
  const Mode& mode = GetParam();
  TempDir tree;
  build_tree(tree.path());
  TempDir out;
  std::vector<std::string> args = mode.options;
  args.insert(args.end(), {"-q", "-C", tree.path().string(), out / "tree.zek", "."});
  const RunResult result = run_zekpack(args);
  ASSERT_EQ(result.status, 0) << result.err;

  const ReadArchive archive = read_archive(out / "tree.zek");
  EXPECT_EQ(view_difference(view_of_folder(tree.path()), view_of_archive(archive)), "");

  // Nothing on disk but the volumes the chain reaches.
  std::vector<std::string> expected_files;
  for (const std::string& name : archive.volume_names) expected_files.push_back(fs::path(name).filename());
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(listing(out.path()), expected_files);

  const bool solid = std::find(mode.options.begin(), mode.options.end(), "-s") != mode.options.end();
  for (std::size_t i = 0; i < archive.volume_names.size(); ++i) {
    const uint16_t flags = archive.main_flags[i];
    EXPECT_EQ((flags & MAIN_FLAG_SOLID) != 0, solid);
    EXPECT_EQ((flags & MAIN_FLAG_VOLUME) != 0, mode.volume_size != 0);
    if (mode.volume_size != 0) {
      EXPECT_LE(archive.volume_sizes[i], mode.volume_size) << archive.volume_names[i];
    }
  }
  if (mode.volume_size != 0) {
    EXPECT_GT(archive.volume_names.size(), 2u);
  }

  const bool store_only = std::find(mode.options.begin(), mode.options.end(), "-0") != mode.options.end();
  for (const ReadEntry& entry : archive.entries) {
    // Lower-case ASCII names may be either, depending on the mode.
    if (zekpack::needs_unix_name(entry.name)) {
      EXPECT_EQ(entry.host_os, 3) << entry.name;
    }
    if (store_only) {
      EXPECT_EQ(entry.method, METHOD_STORED) << entry.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RoundTrip, ::testing::ValuesIn(kModes),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

}  // namespace
}  // namespace dezek::test
