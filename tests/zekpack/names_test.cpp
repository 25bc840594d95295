// Command-line paths to stored names, the host system and attributes a
// name gets, and MS-DOS times.
#include "zekpack/names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive/format.h"

namespace dezek::zekpack {
namespace {

TEST(Names, InputPathsBecomeRelativeNames) {
  struct Case {
    const char* given;
    const char* name;
    bool had_root;
  };
  // Empty and "." components drop out and a leading slash only sets had_root, so "//srv/./data/"
  // leaves srv and data, joined by a backslash. "..." stays, being an ordinary name.
  const Case cases[] = {
      {"docs/readme.txt", "docs\\readme.txt", false},
      {"./docs//readme.txt", "docs\\readme.txt", false},
      {"docs/", "docs", false},
      {".", "", false},
      {"/etc/hosts", "etc\\hosts", true},
      {"//srv/./data/", "srv\\data", true},
      {"a.b/.hidden", "a.b\\.hidden", false},
      {"...", "...", false},
  };
  for (const Case& c : cases) {
    // "." gives a path with no components, which still counts as a value; an empty optional means
    // refusal. The assertion has to come before the dereferences below.
    const std::optional<InputPath> path = split_input_path(c.given);
    ASSERT_TRUE(path) << c.given;
    EXPECT_EQ(stored_name(path->components), c.name) << c.given;
    EXPECT_EQ(path->had_root, c.had_root) << c.given;
  }
}

// A ".." is refused wherever it stands, even in "a/../b", where it could be cancelled against the
// component before it.
TEST(Names, ParentComponentsAreRefused) {
  for (const char* given : {"..", "../x", "a/../b", "a/..", "/.."}) {
    EXPECT_FALSE(split_input_path(given)) << given;
  }
}

TEST(Names, ComponentsThatWouldReadAsSeparatorsOrDrivesCannotBeStored) {
  EXPECT_TRUE(unstorable_component("a\\b", false));
  EXPECT_TRUE(unstorable_component("c:", true));
  EXPECT_TRUE(unstorable_component("Z:notes", true));
  EXPECT_FALSE(unstorable_component("c:", false));  // inside a name it is only a character
  // Only a letter before the colon reads as a drive, so a digit there is accepted.
  EXPECT_FALSE(unstorable_component("1:x", true));
  EXPECT_FALSE(unstorable_component("plain.txt", true));
}

TEST(Names, MsDosEntriesOnlyForWhatTheyGiveBackWhole) {
  struct Case {
    const char* name;
    bool directory;
    uint32_t mode;
    uint8_t host_os;
    uint32_t attributes;
  };
  // With a umask of 022, a new file is 0644.
  const Case cases[] = {
      {"docs\\readme.txt", false, S_IFREG | 0644, HOST_OS_MSDOS, ATTR_ARCHIVE},
      {"docs\\locked.txt", false, S_IFREG | 0444, HOST_OS_MSDOS, ATTR_ARCHIVE | ATTR_READ_ONLY},
      {"docs", true, S_IFDIR | 0700, HOST_OS_MSDOS, ATTR_DIRECTORY},
      // Modes an MS-DOS entry would not give back.
      {"docs\\group.txt", false, S_IFREG | 0464, HOST_OS_UNIX, S_IFREG | 0464},
      {"docs\\run.sh", false, S_IFREG | 0755, HOST_OS_UNIX, S_IFREG | 0755},
      {"docs\\private", false, S_IFREG | 0600, HOST_OS_UNIX, S_IFREG | 0600},
      {"docs\\tool", false, S_IFREG | 04755, HOST_OS_UNIX, S_IFREG | 04755},
      // Names an MS-DOS entry would change: capitals, and bytes a reader
      // would take for a code page's characters.
      {"docs\\caf\xc3\xa9", false, S_IFREG | 0644, HOST_OS_UNIX, S_IFREG | 0644},
      {"caf\xc3\xa9", true, S_IFDIR | 0755, HOST_OS_UNIX, S_IFDIR | 0755},
      {"Docs\\readme.txt", false, S_IFREG | 0644, HOST_OS_UNIX, S_IFREG | 0644},
      {"Docs", true, S_IFDIR | 0755, HOST_OS_UNIX, S_IFDIR | 0755},
  };
  for (const Case& c : cases) {
    // The last argument is the mode a new file gets. 0444 is 0644 less its write bit, which the
    // read-only attribute can carry; 0464 keeps a group write bit and so needs the Unix form.
    // Folders are not held to 0644: 0700 still passes as MS-DOS.
    const HostFields fields = host_fields(c.name, c.directory, c.mode, 0644);
    EXPECT_EQ(fields.host_os, c.host_os) << c.name;
    EXPECT_EQ(fields.attributes, c.attributes) << c.name;
  }
}

std::time_t local_moment(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(Names, DosTimeHoldsLocalTimeWithHalvedSecondsAndClampsToItsRange) {
  // The year counts from 1980, so 2026 gives 46, and 31 seconds halve to 15, losing the odd
  // second.
  EXPECT_EQ(dos_time_of(local_moment(2026, 12, 16, 9, 5, 31)),
            (46u << 25) | (12u << 21) | (16u << 16) | (9u << 11) | (5u << 5) | 15u);
  EXPECT_EQ(dos_time_of(local_moment(1980, 1, 1, 0, 0, 0)), (1u << 21) | (1u << 16));
  // Too early a time becomes the very first moment as a whole: June and noon are not kept.
  EXPECT_EQ(dos_time_of(local_moment(1970, 6, 1, 12, 0, 0)), (1u << 21) | (1u << 16));
  // Seven bits of year end at 127, which is 2107, so 2150 becomes the last moment of that year,
  // with 29 standing for 58 seconds.
  EXPECT_EQ(dos_time_of(local_moment(2150, 1, 1, 0, 0, 0)),
            (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
}

}  // namespace
}  // namespace dezek::zekpack
