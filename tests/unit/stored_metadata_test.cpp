#include "platform/stored_metadata.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/headers.h"

namespace dezek {
namespace {

constexpr uint32_t dos_time(int year, int month, int day, int hour, int minute, int second) {
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11) |
         (static_cast<uint32_t>(minute) << 5) | static_cast<uint32_t>(second / 2);
}

class StoredMetadataInUtc : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_)
      setenv("TZ", saved_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  bool had_tz_ = false;
  std::string saved_tz_;
};

TEST_F(StoredMetadataInUtc, DosTimeIsLocalTimeWithItsSeconds) {
  EXPECT_EQ(dos_time_to_unix(dos_time(1980, 1, 1, 0, 0, 0)), 315532800);
  EXPECT_EQ(dos_time_to_unix(dos_time(2001, 2, 3, 4, 5, 6)), 981173106);
  EXPECT_EQ(dos_time_to_unix(dos_time(2024, 2, 29, 23, 59, 58)), 1709251198);
  EXPECT_EQ(dos_time_to_unix(dos_time(2107, 12, 31, 23, 59, 58)), 4354819198);
  setenv("TZ", "JST-9", 1);
  tzset();
  EXPECT_EQ(dos_time_to_unix(dos_time(2001, 2, 3, 4, 5, 6)), 981173106 - 9 * 3600);
}

// The run's cache of converted times answers as the conversion itself,
// whatever the order of the lookups and however many times share a slot;
// dates that are none (0 among them, which an unused slot also holds) stay
// refused.
TEST_F(StoredMetadataInUtc, RememberedTimesAreTheConvertedOnes) {
  std::vector<uint32_t> times = {0, dos_time(2023, 2, 29, 0, 0, 0), dos_time(2023, 1, 1, 24, 0, 0)};
  for (int day = 1; day <= 28; ++day) {
    for (const int hour : {0, 13, 23}) {
      times.push_back(dos_time(1980 + day, 1 + day % 12, day, hour, day, 2 * day));
      times.push_back(dos_time(2020, 13, day, hour, 0, 0));  // month 13: no date
    }
  }
  DosTimes cache;
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < times.size(); ++i) {
      const uint32_t t = times[pass == 1 ? times.size() - 1 - i : i];
      EXPECT_EQ(cache(t), dos_time_to_unix(t)) << std::hex << t << " pass " << pass;
    }
  }
}

TEST(StoredMetadata, DatesThatAreNoneAreRefused) {
  const uint32_t refused[] = {
      dos_time(2023, 0, 1, 0, 0, 0),  dos_time(2023, 13, 1, 0, 0, 0), dos_time(2023, 1, 0, 0, 0, 0),
      dos_time(2023, 2, 29, 0, 0, 0), dos_time(2100, 2, 29, 0, 0, 0), dos_time(2023, 4, 31, 0, 0, 0),
      dos_time(2023, 1, 1, 24, 0, 0), dos_time(2023, 1, 1, 0, 60, 0), dos_time(2023, 1, 1, 0, 0, 60),
  };
  for (const uint32_t t : refused) EXPECT_FALSE(dos_time_to_unix(t)) << std::hex << t;
  EXPECT_TRUE(dos_time_to_unix(dos_time(2000, 2, 29, 0, 0, 0)));
}

// The mode an extracted file ends with, from a new file of the mode the
// umask left it (0644 under 022, 0664 under 002, 0666 under 0): the entry's
// host and attributes, as the archive layer reads them into a FileMode,
// then that mode applied to the open file.  A read-only MS-DOS file loses
// every write bit, the group's and others' too.
TEST(StoredMetadata, PermissionsFollowTheHostSystem) {
  const struct {
    uint8_t host_os;
    uint32_t attributes;
    mode_t start;
    mode_t mode;
  } cases[] = {
      {HOST_OS_UNIX, S_IFREG | 0755, 0644, 0755},
      {HOST_OS_UNIX, S_IFREG | 06755, 0644, 0755},
      {HOST_OS_UNIX, S_IFREG | 01777, 0644, 0777},
      {HOST_OS_UNIX, 0600, 0644, 0600},
      {HOST_OS_UNIX, 0600, 0666, 0600},
      {HOST_OS_MSDOS, 0x21, 0644, 0444},
      {HOST_OS_MSDOS, 0x21, 0664, 0444},
      {HOST_OS_MSDOS, 0x21, 0666, 0444},
      {HOST_OS_MSDOS, 0x20, 0644, 0644},
      {HOST_OS_MSDOS, 0x20, 0666, 0666},
      {HOST_OS_MSDOS, 0x01 | 0x8000, 0644, 0444},
      {HOST_OS_MSDOS, 0x01 | 0x8000, 0666, 0444},
      {2, 0x21, 0644, 0644},
      {2, 0x21, 0666, 0666},
  };
  char dir[] = "/tmp/stored_metadata_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/f";
  for (const auto& c : cases) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, c.start), 0);
    FileHeader entry;
    entry.host_os = c.host_os;
    entry.attributes = c.attributes;
    restore_file_metadata(fd, file_mode(entry), 0);
    struct stat made {};
    ASSERT_EQ(::fstat(fd, &made), 0);
    EXPECT_EQ(made.st_mode & 07777, c.mode)
        << int{c.host_os} << " " << std::oct << c.attributes << " from " << c.start;
    ::close(fd);
  }
  ::unlink(path.c_str());
  ::rmdir(dir);
}

}  // namespace
}  // namespace dezek
