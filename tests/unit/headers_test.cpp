#include "archive/headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/format.h"
#include "failure_of.h"
#include "platform/files.h"
#include "zekbuild/archive_builder.h"

namespace dezek {
namespace {

using builder::ArchiveBuilder;
using builder::Bytes;
using builder::FileEntry;
using builder::stored_file;
using builder::to_bytes;

// An archive in a temporary file, opened for the reader.
struct OpenArchive {
  ArchiveCursor cursor;
  MainHeader main;
  FileHeader file;
  explicit OpenArchive(const Bytes& bytes) {
    cursor.archive_file = std::tmpfile();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), cursor.archive_file);
    std::rewind(cursor.archive_file);
  }
  ~OpenArchive() { close_file(cursor.archive_file); }
};

// What the reader tells its events.  The reader itself never prints:
// the tests of its reports also check that nothing reached standard output.
struct RecordedEvents : ArchiveEvents {
  int main_broken = 0;
  std::vector<std::string> file_broken;  // the stored names reported
  void main_header_broken() override { ++main_broken; }
  void file_header_broken(const std::string& stored_name) override { file_broken.push_back(stored_name); }
};

TEST(MainHeader, RejectsWhatIsNotAnArchive) {
  const Bytes good = ArchiveBuilder{}.marker().main_header().bytes;
  for (std::size_t size : {0u, 6u, 7u, 19u}) {
    OpenArchive a(Bytes(good.begin(), good.begin() + static_cast<long>(size)));
    EXPECT_EQ(read_main_header(a.cursor, a.main), 0) << "size " << size;
  }
  for (std::size_t at = 0; at < MARKER_SIZE; ++at) {
    Bytes bad = good;
    bad[at] ^= 0x01;
    OpenArchive a(bad);
    EXPECT_EQ(read_main_header(a.cursor, a.main), 0) << "marker byte " << at;
  }
  OpenArchive a(good);
  EXPECT_EQ(read_main_header(a.cursor, a.main), 1);
  EXPECT_EQ(tell(a.cursor.archive_file), 20);
}

// What is not an archive fails the run as bad_archive, with nothing
// printed and nothing reported: the console names the archive (console_test).
TEST(MainHeader, RequireFailsAsBadArchiveWithoutAWord) {
  for (const Bytes& bytes : {Bytes{}, Bytes{1, 2, 3}, Bytes(MARKER_BLOCK, MARKER_BLOCK + MARKER_SIZE)}) {
    OpenArchive a(bytes);
    RecordedEvents events;
    testing::internal::CaptureStdout();
    EXPECT_EQ(failure_of([&] { require_main_header(a.cursor, a.main, &events); }), Failure::bad_archive)
        << bytes.size() << " bytes";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(events.main_broken, 0);
    EXPECT_TRUE(events.file_broken.empty());
  }
  OpenArchive a(ArchiveBuilder{}.marker().main_header().bytes);
  require_main_header(a.cursor, a.main);
  EXPECT_EQ(tell(a.cursor.archive_file), 20);
}

TEST(MainHeader, ReadsSolidFlagAndSkipsALongerHeader) {
  const Bytes bytes = ArchiveBuilder{}
                          .marker()
                          .main_header({.flags = MAIN_FLAG_SOLID | 0x40, .header_size = 20})
                          .file(stored_file("a", to_bytes("x")))
                          .bytes;
  OpenArchive a(bytes);
  EXPECT_EQ(read_main_header(a.cursor, a.main), 1);
  EXPECT_TRUE(a.cursor.solid);
  EXPECT_EQ(a.main.header_size, 20);
  EXPECT_EQ(tell(a.cursor.archive_file), 27);
  EXPECT_GT(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE), 0);
  EXPECT_EQ(a.file.name, "a");
}

TEST(MainHeader, ABrokenCheckIsReportedAndIgnored) {
  const Bytes bytes =
      ArchiveBuilder{}.marker().main_header({.flags = MAIN_FLAG_SOLID, .bad_crc = true}).bytes;
  OpenArchive a(bytes);
  RecordedEvents events;
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_main_header(a.cursor, a.main, &events), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(events.main_broken, 1);
  EXPECT_TRUE(a.cursor.solid);

  // Without events the damage goes unreported, and the header is still used.
  OpenArchive b(bytes);
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_main_header(b.cursor, b.main), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(b.cursor.solid);

  // A sound header is not reported.
  OpenArchive c(ArchiveBuilder{}.marker().main_header().bytes);
  RecordedEvents quiet;
  EXPECT_EQ(read_main_header(c.cursor, c.main, &quiet), 1);
  EXPECT_EQ(quiet.main_broken, 0);
}

TEST(FileHeader, ReadsFieldsNamePositionsAndEnd) {
  FileEntry entry = stored_file("DOCS/README.TXT", to_bytes("hello"));
  entry.extra = Bytes(3, 0xEE);
  entry.unpack_version = 20;
  entry.method = '3';
  entry.flags = 0x8000 | FILE_FLAG_ENCRYPTED;
  entry.attributes = 0x21;
  const Bytes bytes = ArchiveBuilder{}.marker().main_header().file(entry).bytes;
  OpenArchive a(bytes);
  read_main_header(a.cursor, a.main);
  EXPECT_EQ(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE), 32 + 15);
  EXPECT_EQ(a.file.name, "docs\\readme.txt");
  EXPECT_EQ(a.file.header_size, 32 + 15 + 3);
  EXPECT_EQ(a.file.packed_size, 5u);
  EXPECT_EQ(a.file.unpacked_size, 5u);
  EXPECT_EQ(a.file.unpack_version, 20);
  EXPECT_EQ(a.file.method, '3');
  EXPECT_EQ(a.file.flags, 0x8000 | FILE_FLAG_ENCRYPTED);
  EXPECT_EQ(a.file.attributes, 0x21u);
  EXPECT_EQ(a.file.file_crc, entry.file_crc);
  EXPECT_EQ(a.cursor.next_header_pos, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(tell(a.cursor.archive_file), 20 + 32 + 15);  // just after the name

  seek_to(a.cursor.archive_file, a.cursor.next_header_pos);
  EXPECT_EQ(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE), 0);
  EXPECT_EQ(a.file.packed_size, 0u);
  EXPECT_EQ(a.file.flags, 0);
  EXPECT_EQ(a.cursor.next_header_pos, static_cast<int64_t>(bytes.size()));
}

TEST(FileHeader, CaseIsKeptForOtherHostsAndTheCheckCoversTheStoredName) {
  FileEntry entry = stored_file("A/B/C.TXT", to_bytes("x"));
  entry.host_os = 3;
  OpenArchive a(ArchiveBuilder{}.marker().main_header().file(entry).bytes);
  read_main_header(a.cursor, a.main);
  RecordedEvents events;
  read_file_header(a.cursor, a.file, FILE_HEADER_TYPE, &events);
  EXPECT_TRUE(events.file_broken.empty());  // the check is over A/B/C.TXT as stored
  EXPECT_EQ(a.file.name, "A\\B\\C.TXT");
}

// The name reported is the stored one: not folded, not made safe for a
// terminal (the console does that), and cut at its first NUL byte like the
// name everywhere else.
TEST(FileHeader, ABrokenCheckIsReportedWithTheStoredName) {
  const struct {
    std::string stored;
    std::string reported;
    std::string name;
  } cases[] = {
      {"Dir/X.TXT", "Dir/X.TXT", "dir\\x.txt"},
      {"A\x1b[2K\rB\x7f", "A\x1b[2K\rB\x7f", "a\x1b[2k\rb\x7f"},
      {std::string("Ok\0..\\X", 7), "Ok", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    FileEntry entry = stored_file(c.stored, to_bytes("x"));
    entry.bad_crc = true;
    OpenArchive a(ArchiveBuilder{}.marker().main_header().file(entry).bytes);
    read_main_header(a.cursor, a.main);
    RecordedEvents events;
    testing::internal::CaptureStdout();
    EXPECT_GT(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE, &events), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(events.file_broken, std::vector<std::string>{c.reported});
    EXPECT_EQ(events.main_broken, 0);
    EXPECT_EQ(a.file.name, c.name);
  }

  // Without events the header is used as read, in silence.
  FileEntry entry = stored_file("Dir/X.TXT", to_bytes("x"));
  entry.bad_crc = true;
  OpenArchive a(ArchiveBuilder{}.marker().main_header().file(entry).bytes);
  read_main_header(a.cursor, a.main);
  testing::internal::CaptureStdout();
  EXPECT_GT(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(a.file.name, "dir\\x.txt");
}

TEST(FileHeader, OtherBlocksArePassedOver) {
  const Bytes bytes = ArchiveBuilder{}
                          .marker()
                          .main_header()
                          .block(0x7A, BLOCK_FLAG_DATA_SIZE, 11, 100)
                          .block(0x75, 0, 9)
                          .file(stored_file("a", to_bytes("1")))
                          .block(0x7B, 0, 7)
                          .bytes;
  OpenArchive a(bytes);
  read_main_header(a.cursor, a.main);
  EXPECT_GT(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE), 0);
  EXPECT_EQ(a.file.name, "a");
  seek_to(a.cursor.archive_file, a.cursor.next_header_pos);
  // A 7-byte block ending the file is read, passed over, and the same call ends.
  EXPECT_EQ(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE), 0);
  EXPECT_EQ(a.file.name, "a");  // the last name stays
}

TEST(FileHeader, ShortOrUndersizedBlocksAreBroken) {
  for (const Bytes& tail : {Bytes{1, 2, 3}, Bytes(6, 0x74)}) {
    OpenArchive a(ArchiveBuilder{}.marker().main_header().raw(tail).bytes);
    read_main_header(a.cursor, a.main);
    EXPECT_EQ(failure_of([&] { read_file_header(a.cursor, a.file, FILE_HEADER_TYPE); }),
              Failure::broken_archive);
  }
  for (uint16_t size : {uint16_t{0}, uint16_t{1}, uint16_t{6}}) {
    OpenArchive a(ArchiveBuilder{}.marker().main_header().block(0x7A, 0, size).bytes);
    read_main_header(a.cursor, a.main);
    EXPECT_EQ(failure_of([&] { read_file_header(a.cursor, a.file, FILE_HEADER_TYPE); }),
              Failure::broken_archive)
        << "header_size " << size;
  }
}

TEST(FileHeader, HugeSizesAndCutNamesNeverOverrun) {
  FileEntry entry = stored_file("name", to_bytes("data"));
  entry.name_size = 0xFFFF;
  entry.header_size = 0xFFFF;
  entry.packed_size = 0xFFFFFFFF;
  OpenArchive a(ArchiveBuilder{}.marker().main_header().file(entry).bytes);
  read_main_header(a.cursor, a.main);
  RecordedEvents events;
  EXPECT_EQ(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE, &events), 32 + 0xFFFF);
  EXPECT_EQ(events.file_broken, std::vector<std::string>{"namedata"});
  EXPECT_EQ(a.file.name, "namedata");
  EXPECT_EQ(a.cursor.next_header_pos, 20 + 0xFFFF + 0xFFFFFFFFll);
}

// A name that claims to run past its own header is read only as far as the
// header goes, and the header is reported as broken even where the check
// matches what was read (the builder checks the name it writes).
TEST(FileHeader, ANameIsReadNoFurtherThanItsHeader) {
  struct Case {
    uint16_t header_size;
    uint16_t name_size;
    std::string read;  // the name as read
  };
  const std::vector<Case> cases = {
      {40, 20, "abcdefgh"},  // the header holds 8 of the 20 name bytes
      {40, 0xFFFF, "abcdefgh"},
      {33, 9, "a"},
      {32, 5, ""},  // no room at all
      {20, 8, ""},  // the fixed part itself overruns the header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("header_size " + std::to_string(c.header_size) + ", name_size " +
                 std::to_string(c.name_size));
    FileEntry entry = stored_file(c.read, to_bytes("DATA-AFTER-THE-HEADER"));
    entry.header_size = c.header_size;
    entry.name_size = c.name_size;
    const Bytes bytes = ArchiveBuilder{}.marker().main_header().file(entry).bytes;
    OpenArchive a(bytes);
    read_main_header(a.cursor, a.main);
    RecordedEvents events;
    EXPECT_EQ(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE, &events), 32 + c.name_size);
    EXPECT_EQ(events.file_broken, std::vector<std::string>{c.read});
    EXPECT_EQ(a.file.name, c.read);
    EXPECT_EQ(tell(a.cursor.archive_file), 20 + std::max<int64_t>(32, c.header_size));
    EXPECT_EQ(a.cursor.next_header_pos, 20 + c.header_size + 21);
  }
}

// Headers 13 bytes apart, each claiming a 64 KiB name (its check field is
// the name size of the header before): every header is read, and no read
// goes past the 32 bytes of a header's fixed part.
TEST(FileHeader, OverlappingHeadersAreWalkedOneByOne) {
  const Bytes unit = {0xFF, 0xFF, 0x74, 0x00, 0x00, 13, 0, 0, 0, 0, 0, 15, '0'};
  ArchiveBuilder archive;
  archive.marker().main_header();
  const int count = 500;
  for (int i = 0; i < count; ++i) archive.raw(unit);
  OpenArchive a(archive.bytes);
  read_main_header(a.cursor, a.main);
  RecordedEvents events;
  int headers = 0;
  for (int64_t start = 20;; start += 13) {
    if (read_file_header(a.cursor, a.file, FILE_HEADER_TYPE, &events) == 0) break;
    ++headers;
    EXPECT_LE(tell(a.cursor.archive_file), start + 32);
    EXPECT_EQ(a.cursor.next_header_pos, start + 13);
    if (a.cursor.next_header_pos != start + 13 || headers > count) break;
    seek_to(a.cursor.archive_file, a.cursor.next_header_pos);
  }
  EXPECT_EQ(headers, count);
  // Every header is reported, with its empty name: all but the last overrun
  // themselves, and the last one's fields, cut by the end of the file, fail
  // the check.
  EXPECT_EQ(events.file_broken, std::vector<std::string>(count, ""));
}

TEST(FileHeader, ANameEndsAtItsFirstNulByte) {
  OpenArchive a(
      ArchiveBuilder{}.marker().main_header().file(stored_file(std::string("ab\0cd", 5), {})).bytes);
  read_main_header(a.cursor, a.main);
  EXPECT_EQ(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE), 32 + 5);
  EXPECT_EQ(a.file.name, "ab");
}

TEST(FileHeader, AFailedReadIsAReadError) {
  OpenArchive a(ArchiveBuilder{}.marker().main_header().bytes);
  read_main_header(a.cursor, a.main);
  // A file open only for writing cannot be read.
  std::FILE* write_only = std::fopen("/dev/null", "wb");
  std::swap(write_only, a.cursor.archive_file);
  EXPECT_EQ(failure_of([&] { read_file_header(a.cursor, a.file, FILE_HEADER_TYPE); }), Failure::read_error);
  std::swap(write_only, a.cursor.archive_file);
  close_file(write_only);
}

// Only MS-DOS attributes mark a folder: in a Unix mode the same bit is a
// permission (group write).
TEST(FileHeader, FoldersAreMarkedByTheirHostsAttributes) {
  const struct {
    uint8_t host_os;
    uint32_t attributes;
    bool folder;
  } cases[] = {
      {HOST_OS_MSDOS, ATTR_DIRECTORY, true},
      {HOST_OS_MSDOS, ATTR_DIRECTORY | ATTR_READ_ONLY | ATTR_ARCHIVE, true},
      {HOST_OS_MSDOS, ATTR_ARCHIVE, false},
      {HOST_OS_UNIX, 0040775, true},  // a Unix mode says directory by its type bits
      {HOST_OS_UNIX, 0100644, false},
      {HOST_OS_UNIX, 0120777, false},  // a symlink's mode is no folder
      {HOST_OS_UNIX, ATTR_DIRECTORY, false},
      {2, ATTR_DIRECTORY, false},
  };
  for (const auto& c : cases) {
    FileHeader file;
    file.host_os = c.host_os;
    file.attributes = c.attributes;
    EXPECT_EQ(is_folder(file), c.folder) << int{c.host_os} << " " << std::hex << c.attributes;
  }
}

}  // namespace
}  // namespace dezek
