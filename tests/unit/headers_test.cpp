#include "archive/headers.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "archive/format.h"
#include "driver/failure.h"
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

FailKind fail_kind_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    EXPECT_EQ(error.exit_code, EXIT_FATAL);
    return error.kind;
  }
  ADD_FAILURE() << "no failure";
  return FailKind::silent;
}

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

TEST(MainHeader, RequireEndsTheProgramSilently) {
  OpenArchive a(Bytes{1, 2, 3});
  testing::internal::CaptureStdout();
  EXPECT_EQ(fail_kind_of([&] { require_main_header(a.cursor, a.main, "x.zek"); }), FailKind::silent);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nBad archive x.zek");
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
  OpenArchive a(ArchiveBuilder{}.marker().main_header({.flags = MAIN_FLAG_SOLID, .bad_crc = true}).bytes);
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_main_header(a.cursor, a.main), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Archive header broken");
  EXPECT_TRUE(a.cursor.solid);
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
  testing::internal::CaptureStdout();
  read_file_header(a.cursor, a.file, FILE_HEADER_TYPE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the check is over A/B/C.TXT as stored
  EXPECT_EQ(a.file.name, "A\\B\\C.TXT");
}

TEST(FileHeader, ABrokenCheckIsReportedWithTheStoredName) {
  FileEntry entry = stored_file("Dir/X.TXT", to_bytes("x"));
  entry.bad_crc = true;
  OpenArchive a(ArchiveBuilder{}.marker().main_header().file(entry).bytes);
  read_main_header(a.cursor, a.main);
  testing::internal::CaptureStdout();
  EXPECT_GT(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Dir/X.TXT: file header broken\n");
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
    EXPECT_EQ(fail_kind_of([&] { read_file_header(a.cursor, a.file, FILE_HEADER_TYPE); }),
              FailKind::broken_archive);
  }
  for (uint16_t size : {uint16_t{0}, uint16_t{1}, uint16_t{6}}) {
    OpenArchive a(ArchiveBuilder{}.marker().main_header().block(0x7A, 0, size).bytes);
    read_main_header(a.cursor, a.main);
    EXPECT_EQ(fail_kind_of([&] { read_file_header(a.cursor, a.file, FILE_HEADER_TYPE); }),
              FailKind::broken_archive)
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
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_file_header(a.cursor, a.file, FILE_HEADER_TYPE), 32 + 0xFFFF);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n namedata: file header broken\n");
  EXPECT_EQ(a.file.name, "namedata");
  EXPECT_EQ(a.cursor.next_header_pos, 20 + 0xFFFF + 0xFFFFFFFFll);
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
  EXPECT_EQ(fail_kind_of([&] { read_file_header(a.cursor, a.file, FILE_HEADER_TYPE); }),
            FailKind::read_error);
  std::swap(write_only, a.cursor.archive_file);
  close_file(write_only);
}

}  // namespace
}  // namespace dezek
