#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace dezek {
namespace {

// A scratch file of `size` bytes that differ from their neighbours, so a
// read from the wrong place shows.
class ReadFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/files_test_XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = pattern;
    for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>((i * 131) ^ (i >> 9));
    std::ofstream(path_, std::ios::binary).write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }
  void TearDown() override { ::unlink(path_.c_str()); }

  std::string path_;
  std::vector<char> bytes_ = std::vector<char>(300000);
};

// Reads and seeks as the archive readers make them, around the stream's
// buffer: in place, forward and back within it and beyond it, and again
// after the end has been reached.  Each read must give the file's own bytes
// and leave the position right after them.
TEST_F(ReadFileTest, SeeksAndReadsGiveTheFilesBytes) {
  const int64_t size = static_cast<int64_t>(bytes_.size());
  const struct {
    int64_t seek;  // -1: read on from where the last read ended
    std::size_t count;
  } steps[] = {
      {0, 7},          {7, 20},   {-1, 5000},    {27, 1},         {5028, 70000}, {75028, 0},
      {-1, 3},         {100, 9},  {70000, 10},   {200000, 40000}, {240000, 8},   {-1, 100000},
      {size, 10},      {size, 0}, {size - 5, 5}, {size - 5, 50},  {size, 1},     {65535, 2},
      {65537, 131072}, {-1, 1},   {12, 12},      {0, 0},          {-1, 300000},  {0, 1},
  };
  std::FILE* file = open_for_reading(path_);
  ASSERT_NE(file, nullptr);
  int64_t at = 0;
  std::vector<char> got;
  for (const auto& s : steps) {
    if (s.seek >= 0) {
      ASSERT_TRUE(seek_to(file, s.seek)) << s.seek;
      at = s.seek;
    }
    EXPECT_EQ(tell(file), at) << s.seek << "+" << s.count;
    got.assign(s.count, 0);
    const long n = read_bytes(file, got.data(), s.count);
    const int64_t expected = std::min<int64_t>(static_cast<int64_t>(s.count), size - at);
    ASSERT_EQ(n, expected) << s.seek << "+" << s.count;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, bytes_.begin() + at)) << s.seek << "+" << s.count;
    at += n;
    EXPECT_EQ(tell(file), at) << s.seek << "+" << s.count;
  }
  EXPECT_TRUE(close_file(file));
  EXPECT_EQ(file, nullptr);
}

// Streams read at the same time each keep their own buffer, also after
// another one is closed (as volumes are, one after the other).
TEST_F(ReadFileTest, StreamsOpenTogetherKeepTheirOwnBuffers) {
  std::FILE* first = open_for_reading(path_);
  std::FILE* second = open_for_reading(path_);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  char a[1000], b[1000];
  ASSERT_EQ(read_bytes(first, a, sizeof a), 1000);
  ASSERT_TRUE(seek_to(second, 150000));
  ASSERT_EQ(read_bytes(second, b, sizeof b), 1000);
  EXPECT_TRUE(close_file(first));
  std::FILE* third = open_for_reading(path_);
  ASSERT_NE(third, nullptr);
  ASSERT_EQ(read_bytes(second, b, sizeof b), 1000);
  EXPECT_TRUE(std::equal(b, b + sizeof b, bytes_.begin() + 151000));
  ASSERT_TRUE(seek_to(third, 1000));
  ASSERT_EQ(read_bytes(third, a, sizeof a), 1000);
  EXPECT_TRUE(std::equal(a, a + sizeof a, bytes_.begin() + 1000));
  EXPECT_TRUE(close_file(second));
  EXPECT_TRUE(close_file(third));
}

}  // namespace
}  // namespace dezek
