/*
 * Reads a stored file that is spread over several archive volumes and checks the bytes, the volume
 * changes and the console text. The fixture builds the volumes in a temporary directory, and
 * open_first brings one shared Program to the start of the file's packed data. From there
 * read_packed moves through the pieces, updating the cursor and the current archive name as it
 * opens the next volume. The tests must therefore write the volumes first, then open, then read.
 */
#include "archive/volumes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/headers.h"
#include "driver/failure.h"
#include "platform/files.h"
#include "zekbuild/recipe.h"

namespace dezek {
namespace {

namespace fs = std::filesystem;

// A stored file of 5000 bytes cut into pieces of 1000, 2500 and 1500 over
// three volumes, followed by one more file in the last volume.
class ReadPackedTest : public testing::Test {
 protected:
  // mkdtemp writes the final name into its argument, so the pattern has to be a modifiable array.
  // The expected content comes from an unsplit archive built in memory with the same fill: its
  // last 5000 bytes are the file's data, and everything before them is erased.
  void SetUp() override {
    char pattern[] = "/tmp/dezek-volumes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    content_ = builder::build_archive_set({"file x fill=5000"}, "").front().bytes;
    content_.erase(content_.begin(), content_.end() - 5000);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Each "volume" line starts another output file, which needs its own "archive" line. The two
  // split sizes leave 5000 - 1000 - 2500 = 1500 bytes for the last piece. Extra lines are appended
  // at the end and so land in the last volume.
  void write_volumes(const std::vector<std::string>& extra_lines = {}) {
    std::vector<std::string> lines = {"archive flags=1",
                                      "file big.bin fill=5000 split=1000,2500",
                                      "volume " + dir_ + "/v.z00",
                                      "archive flags=1",
                                      "piece",
                                      "volume " + dir_ + "/v.z01",
                                      "archive flags=1",
                                      "piece",
                                      "file next.txt text=after"};
    lines.insert(lines.end(), extra_lines.begin(), extra_lines.end());
    for (const auto& out : builder::build_archive_set(lines, dir_ + "/v.zek")) {
      std::ofstream(out.path, std::ios::binary)
          .write(reinterpret_cast<const char*>(out.bytes.data()),
                 static_cast<std::streamsize>(out.bytes.size()));
    }
  }

  // Opens the first volume and stands at big.bin's data, as the extraction
  // driver does before the first read.
  void open_first() {
    // The command decides the wording of the volume message: 'T' gives "Testing archive".
    program_.settings.command = 'T';
    program_.settings.archive_name = dir_ + "/v.zek";
    ArchiveCursor& cursor = program_.cursor;
    cursor.archive_file = open_for_reading(program_.settings.archive_name);
    ASSERT_NE(cursor.archive_file, nullptr);
    require_main_header(cursor, program_.main_header, program_.settings.archive_name);
    ASSERT_GT(read_file_header(cursor, program_.file_header, FILE_HEADER_TYPE), 0);
    cursor.continues_next = (program_.file_header.flags & FILE_FLAG_TO_NEXT) != 0;
    // The next header's position lies just past this piece's data, so going back by the packed
    // size reaches its first byte.
    ASSERT_TRUE(seek_to(cursor.archive_file, cursor.next_header_pos - program_.file_header.packed_size));
    cursor.packed_left = program_.file_header.packed_size;
    cursor.packed_file = cursor.archive_file;
  }

  // The archive name follows the volume that is open, so its last part tells how far reading has
  // come.
  std::string volume() const { return fs::path(program_.settings.archive_name).filename().string(); }

  std::string dir_;
  builder::Bytes content_;
  Program program_;
};

TEST_F(ReadPackedTest, DeliversTheWholeFileWhateverTheRequestSizes) {
  write_volumes();
  // The sizes fall on, before and across the piece ends. In the third set, 999 leaves one byte of
  // the first piece, 2 takes it and one byte of the second, 2499 finishes that piece, and 65535
  // gets the remaining 1500.
  const std::vector<std::vector<uint16_t>> request_sets = {
      {8192}, {1000, 2500, 1500}, {999, 2, 2499, 65535}, {32512}, {1, 4999}};
  for (const auto& requests : request_sets) {
    testing::internal::CaptureStdout();
    // Opening again also resets the archive name, which the previous round left at the last
    // volume.
    open_first();
    builder::Bytes got;
    for (uint16_t request : requests) {
      std::vector<uint8_t> buffer(request);
      const int n = read_packed(program_, buffer.data(), request);
      ASSERT_GE(n, 0);
      got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
    uint8_t more[16];
    // The last volume still holds next.txt, so a result of 0 shows that reading stops at the
    // file's end and does not run on into the next entry.
    EXPECT_EQ(read_packed(program_, more, sizeof more), 0) << "the file's data has ended";
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, content_);
    EXPECT_EQ(volume(), "v.z01");
    EXPECT_NE(out.find("\n\n Testing archive " + dir_ + "/v.z00\n     ...     big.bin"), std::string::npos);
    close_file(program_.cursor.archive_file);
  }
}

TEST_F(ReadPackedTest, ChangesVolumeAsSoonAsAPieceIsUsedUp) {
  write_volumes();
  testing::internal::CaptureStdout();
  open_first();
  std::vector<uint8_t> buffer(2500);
  EXPECT_EQ(read_packed(program_, buffer.data(), 1000), 1000);
  EXPECT_EQ(volume(), "v.z00") << "a request ending exactly at the end of a piece opens the next volume";
  // The count already belongs to the second piece, although none of it has been read.
  EXPECT_EQ(program_.cursor.packed_left, 2500);
  EXPECT_EQ(read_packed(program_, buffer.data(), 2500), 2500);
  EXPECT_EQ(volume(), "v.z01");
  EXPECT_EQ(read_packed(program_, buffer.data(), 1500), 1500);
  // The last piece is not continued, so using it up opens no further volume and clears the flag.
  EXPECT_FALSE(program_.cursor.continues_next);
  // The cursor stands at the next header of the last volume.
  EXPECT_EQ(tell(program_.cursor.archive_file), program_.cursor.next_header_pos);
  testing::internal::GetCapturedStdout();
  close_file(program_.cursor.archive_file);
}

TEST_F(ReadPackedTest, AVolumeThatEndsEarlyCountsOnlyTheWholeReads) {
  write_volumes();
  const fs::path last = dir_ + "/v.z01";
  fs::resize_file(last, fs::file_size(last) - 1000);  // cuts the last piece and what follows
  testing::internal::CaptureStdout();
  open_first();
  std::vector<uint8_t> buffer(8192);
  // 1000 + 2500 come whole; the short read of the third piece is not counted.
  EXPECT_EQ(read_packed(program_, buffer.data(), 8192), 3500);
  // Missing data shows as a lower count and then 0, not as a negative result or an exception.
  EXPECT_EQ(read_packed(program_, buffer.data(), 8192), 0);
  testing::internal::GetCapturedStdout();
  close_file(program_.cursor.archive_file);
}

// The names of volumes and of the file that goes on in them reach the
// console with their control bytes in caret notation; the continuation line
// pads the shown text to its 55 columns.
TEST_F(ReadPackedTest, VolumeAndFileNamesAreShownSafely) {
  // The folder name holds a real escape byte, so the volume path itself carries a control sequence
  // to the console.
  const std::string folder = dir_ + "/\x1b[2K";
  fs::create_directories(folder);
  for (const auto& out :
       builder::build_archive_set({"archive flags=1", "file b\\x0d\\x1b[8m.bin fill=5000 split=1000",
                                   "volume " + folder + "/v.z00", "archive flags=1", "piece"},
                                  folder + "/v.zek")) {
    std::ofstream(out.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes.data()),
               static_cast<std::streamsize>(out.bytes.size()));
  }
  // The escape byte becomes "^[" and the bracket that followed it stays, hence two brackets in a
  // row.
  const std::string shown_folder = dir_ + "/^[[2K";
  for (const char command : {'T', 'X'}) {
    // A new Program drops the cursor and archive name left by the previous command.
    program_ = Program{};
    program_.settings.command = command;
    program_.settings.archive_name = folder + "/v.zek";
    ArchiveCursor& cursor = program_.cursor;
    cursor.archive_file = open_for_reading(program_.settings.archive_name);
    ASSERT_NE(cursor.archive_file, nullptr);
    testing::internal::CaptureStdout();
    require_main_header(cursor, program_.main_header, program_.settings.archive_name);
    read_file_header(cursor, program_.file_header, FILE_HEADER_TYPE);
    // The flag is set by hand here. Without it the read could not go past the first piece of 1000
    // bytes to the full 5000.
    cursor.continues_next = true;
    seek_to(cursor.archive_file, cursor.next_header_pos - program_.file_header.packed_size);
    cursor.packed_left = program_.file_header.packed_size;
    cursor.packed_file = cursor.archive_file;
    std::vector<uint8_t> buffer(5000);
    EXPECT_EQ(read_packed(program_, buffer.data(), 5000), 5000);
    const std::string shown_name = "b^M^[[8m.bin";
    // The whole output is compared, so a stray control byte anywhere would fail. The shown name
    // has 12 characters and gets 55 - 12 = 43 spaces; counting the 10 raw bytes instead would give
    // 45.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(command == 'T' ? "\n\n Testing archive " : "\n\n Extracting from ") + shown_folder +
                  "/v.z00\n     ...     " + shown_name + std::string(55 - shown_name.size(), ' '));
    close_file(program_.cursor.archive_file);
  }

  // A missing volume is asked for by its shown name; with no one to answer,
  // the run ends.
  fs::remove(folder + "/v.z00");
  // With standard input at its end the question gets no answer at once, where a terminal would
  // keep the test waiting. The redirection lasts for the rest of the process.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  program_ = Program{};
  program_.settings.command = 'T';
  program_.settings.archive_name = folder + "/v.zek";
  program_.cursor.archive_file = open_for_reading(program_.settings.archive_name);
  testing::internal::CaptureStdout();
  try {
    // No header has been read at this point; the archive name is enough to work out which volume
    // to ask for.
    open_next_volume(program_, true);
    ADD_FAILURE() << "no failure";
  } catch (const FatalError& error) {
    // An unanswered question counts as a break by the user, not as a file open error.
    EXPECT_EQ(error.exit_code, EXIT_USER_BREAK);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n Disk with " + shown_folder + "/v.z00 required. Continue ? ");
}

}  // namespace
}  // namespace dezek
