// Packing the files of a plain archive on several threads gives the archive
// that one thread gives, byte for byte, in one file or in volumes; packed
// data that waits beyond its memory limit in a temporary file reads back
// the same; and the progress line says what it should.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_tree.h"
#include "terminal/progress.h"
#include "zekpack/spill.h"

namespace dezek::test {
namespace {

// Files of every kind an entry maker tells apart: small and large text
// (sampled, and read and packed in several pieces), noise that is stored,
// empty files, folders.
void make_tree(const fs::path& root) {
  for (int i = 0; i < 24; ++i) {
    const std::string folder = "f" + std::to_string(i % 5);
    write_file(root / folder / ("t" + std::to_string(i) + ".txt"),
               prose(static_cast<std::size_t>(1000 + 9000 * i), static_cast<uint64_t>(i)));
  }
  write_file(root / "noise.bin", noise(300000, 99));
  write_file(root / "empty", {});
  write_file(root / "f2" / "empty", {});
  Bytes large = prose(600000, 7);
  const Bytes tail = noise(100000, 8);
  large.insert(large.end(), tail.begin(), tail.end());
  write_file(root / "large.dat", large);
  fs::create_directories(root / "nothing" / "here");
}

// The bytes of every file in `folder`, by name.
std::map<std::string, Bytes> files_in(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : listing(folder)) files[name] = read_bytes_of((folder / name).string());
  return files;
}

TEST(Threads, ArchivesAreTheSameForEveryThreadCount) {
  TempDir in;
  make_tree(in.path());
  const TreeView tree = view_of_folder(in.path());
  const std::vector<std::vector<std::string>> modes = {{}, {"-v", "150k"}, {"-0"}, {"-1", "-v", "64k"}};
  for (const std::vector<std::string>& mode : modes) {
    const std::string trace = ::testing::PrintToString(mode);
    std::map<std::string, Bytes> reference;
    for (const char* threads : {"-j1", "-j4", "--threads=2"}) {
      TempDir out;
      std::vector<std::string> args = {"-q", threads, "-t", "2026-12-16T09:00", "-C", in.path()};
      args.insert(args.end(), mode.begin(), mode.end());
      args.push_back(out / "arc.zek");
      args.push_back(".");
      const RunResult result = run_zekpack(args);
      ASSERT_EQ(result.status, 0) << trace << result.err;
      const std::map<std::string, Bytes> files = files_in(out.path());
      if (reference.empty()) {
        reference = files;
        const TreeView read = view_of_archive(read_archive(out / "arc.zek"));
        EXPECT_EQ(view_difference(tree, read), "") << trace;
      } else {
        EXPECT_TRUE(files == reference) << trace << " " << threads << " differs from -j1";
      }
    }
  }
}

TEST(SpillBuffer, ReadsBackAcrossMemoryAndFile) {
  const Bytes content = noise(100000, 3);
  for (const std::size_t limit : {std::size_t{0}, std::size_t{4096}, std::size_t{60000}, SIZE_MAX}) {
    zekpack::SpillBuffer buffer(limit);
    for (std::size_t at = 0; at < content.size(); at += 7001) {
      const std::size_t n = std::min<std::size_t>(7001, content.size() - at);
      buffer.append(std::span<const uint8_t>(content).subspan(at, n));
    }
    EXPECT_EQ(buffer.spilled(), limit < content.size()) << limit;
    ASSERT_EQ(buffer.size(), content.size());
    EXPECT_EQ(buffer.bytes(), content) << limit;
    for (const auto& [offset, count] :
         {std::pair<std::size_t, std::size_t>{0, 1}, {4095, 2}, {59999, 30000}, {99999, 1}, {12345, 0}}) {
      Bytes part;
      buffer.read(offset, count, [&](std::span<const uint8_t> piece) {
        part.insert(part.end(), piece.begin(), piece.end());
      });
      EXPECT_EQ(part, Bytes(content.begin() + static_cast<std::ptrdiff_t>(offset),
                            content.begin() + static_cast<std::ptrdiff_t>(offset + count)))
          << limit << " " << offset;
    }
  }
}

TEST(ProgressLine, ShowsAmountsRateAndTimeLeft) {
  EXPECT_EQ(progress_text(0, 210000000, 0.5), "0.0 MB of 210.0 MB    0%");
  EXPECT_EQ(progress_text(52500000, 210000000, 5.0),
            "52.5 MB of 210.0 MB   25%  10.5 MB/s  0:15 left");
  EXPECT_EQ(progress_text(1000000, 601000000, 1.0),
            "1.0 MB of 601.0 MB    0%  1.0 MB/s  10:00 left");
  // A file that grew while it was read counts as done, not as more than all.
  EXPECT_EQ(progress_text(3000000, 2000000, 2.0), "2.0 MB of 2.0 MB  100%  1.0 MB/s  0:00 left");
}

}  // namespace
}  // namespace dezek::test
