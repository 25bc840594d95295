// The C interface: the same reading and extraction through plain functions,
// with errors as negative codes and null pointers refused.
#include <set>

#include "archive/format.h"
#include "dezek/dezek.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::directory_entry;
using builder::dos_time;
using builder::packed_file;
using builder::stored_file;
using builder::to_bytes;

class CApiTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    PackerState packer;
    packed_ = sample_content(100000, 90);
    builder::FileEntry unix_file = stored_file("docs\\unix.txt", to_bytes("from unix\n"));
    unix_file.host_os = HOST_OS_UNIX;
    unix_file.attributes = 0100600;
    unix_file.file_time = dos_time(2010, 6, 15, 8, 30, 10);
    bad_ = to_bytes("damaged data");
    builder::FileEntry bad = stored_file("bad.txt", bad_);
    bad.file_crc ^= 0x80000000u;
    archive_ = write_archive("c.zek", {directory_entry("docs"), unix_file,
                                       packed_file("docs\\packed.bin", packed_, packer, false), bad});
  }

  Bytes read_rest_c(dezek_archive* archive, std::size_t chunk) {
    Bytes out;
    std::vector<uint8_t> buffer(chunk);
    for (;;) {
      const long n = dezek_read(archive, buffer.data(), buffer.size());
      EXPECT_GE(n, 0);
      if (n <= 0) break;
      EXPECT_LE(static_cast<std::size_t>(n), chunk);
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
  }

  Bytes packed_, bad_;
  std::string archive_;
};

TEST_F(CApiTest, ReadsEntriesAndTheirData) {
  dezek_archive* archive = nullptr;
  ASSERT_EQ(dezek_open(archive_.c_str(), &archive), DEZEK_OK);
  ASSERT_NE(archive, nullptr);

  const struct {
    const char* name;
    uint32_t size;
    uint8_t host_os;
    uint32_t attributes;
    uint8_t folder;
    Bytes data;
    int data_ok;
  } expected[] = {
      {"docs", 0, 0, ATTR_DIRECTORY, 1, {}, 1},
      {"docs\\unix.txt", 10, 3, 0100600, 0, to_bytes("from unix\n"), 1},
      {"docs\\packed.bin", 100000, 0, ATTR_ARCHIVE, 0, packed_, 1},
      {"bad.txt", 12, 0, ATTR_ARCHIVE, 0, bad_, 0},
  };
  for (const auto& want : expected) {
    SCOPED_TRACE(want.name);
    dezek_entry entry{};
    ASSERT_EQ(dezek_next(archive, &entry), 1);
    ASSERT_NE(entry.name, nullptr);
    EXPECT_STREQ(entry.name, want.name);
    EXPECT_EQ(entry.size, want.size);
    EXPECT_EQ(entry.host_os, want.host_os);
    EXPECT_EQ(entry.attributes, want.attributes);
    EXPECT_EQ(entry.folder, want.folder);
    EXPECT_EQ(entry.version, 15);
    EXPECT_EQ(entry.encrypted, 0);
    EXPECT_EQ(entry.split, 0);
    EXPECT_EQ(entry.header_intact, 1);
    EXPECT_EQ(read_rest_c(archive, 333), want.data);
    EXPECT_EQ(dezek_data_ok(archive), want.data_ok);
  }
  dezek_entry entry{};
  EXPECT_EQ(dezek_next(archive, &entry), 0);
  dezek_close(archive);
}

TEST_F(CApiTest, EntryFieldsMatchTheCppEntry) {
  Archive cpp(archive_);
  dezek_archive* archive = nullptr;
  ASSERT_EQ(dezek_open(archive_.c_str(), &archive), DEZEK_OK);
  dezek_entry entry{};
  while (const Entry* want = cpp.next()) {
    SCOPED_TRACE(want->name);
    ASSERT_EQ(dezek_next(archive, &entry), 1);
    EXPECT_EQ(entry.name, want->name);
    EXPECT_EQ(entry.size, want->size);
    EXPECT_EQ(entry.packed_size, want->packed_size);
    EXPECT_EQ(entry.crc32, want->crc32);
    EXPECT_EQ(entry.dos_time, want->dos_time);
    EXPECT_EQ(entry.attributes, want->attributes);
    EXPECT_EQ(entry.host_os, want->host_os);
    EXPECT_EQ(entry.method, want->method);
    EXPECT_EQ(entry.version, want->version);
    EXPECT_EQ(entry.folder, want->folder);
  }
  EXPECT_EQ(dezek_next(archive, &entry), 0);
  dezek_close(archive);
}

TEST_F(CApiTest, ExtractsWithFlagsAndCounts) {
  const struct {
    int flags;
    std::set<std::string> written;
  } cases[] = {
      {0, {"docs/unix.txt", "docs/packed.bin", "bad.txt"}},
      {DEZEK_EXTRACT_FLAT, {"unix.txt", "packed.bin", "bad.txt"}},
      {DEZEK_EXTRACT_TEST, {}},
      {DEZEK_EXTRACT_TEST | DEZEK_EXTRACT_FLAT, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    long files = -1;
    long errors = -1;
    ASSERT_EQ(dezek_extract(archive_.c_str(), out.c_str(), c.flags, &files, &errors), DEZEK_OK);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(errors, 1);
    std::set<std::string> written;
    if (fs::exists(out)) {
      for (const auto& item : fs::recursive_directory_iterator(out)) {
        if (item.is_regular_file()) written.insert(fs::relative(item.path(), out).string());
      }
    }
    EXPECT_EQ(written, c.written);
    if (!c.written.empty()) {
      const std::string packed = (c.flags & DEZEK_EXTRACT_FLAT) ? "packed.bin" : "docs/packed.bin";
      EXPECT_EQ(read_file(out / packed), packed_);
    }
  }
  // The counts are optional.
  EXPECT_EQ(dezek_extract(archive_.c_str(), (dir_ / "again").c_str(), DEZEK_EXTRACT_TEST, nullptr, nullptr),
            DEZEK_OK);
}

TEST_F(CApiTest, FailuresAreNegativeCodesWithText) {
  const std::string text = write("text.zek", to_bytes("not an archive, only words"));
  const std::string missing = path("missing.zek");
  const struct {
    std::string path;
    int code;
  } cases[] = {{text, DEZEK_ERROR_NOT_AN_ARCHIVE}, {missing, DEZEK_ERROR_OPEN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int sentinel = 0;
    dezek_archive* archive = reinterpret_cast<dezek_archive*>(&sentinel);  // must be overwritten
    EXPECT_EQ(dezek_open(c.path.c_str(), &archive), c.code);
    EXPECT_EQ(archive, nullptr);
    long files = -1;
    EXPECT_EQ(dezek_extract(c.path.c_str(), (dir_ / "out").c_str(), 0, &files, nullptr), c.code);
  }

  std::set<std::string> texts;
  for (int code = DEZEK_ERROR_ARGUMENT; code < 0; ++code) {
    const char* description = dezek_error_text(code);
    ASSERT_NE(description, nullptr);
    EXPECT_STRNE(description, "") << code;
    texts.insert(description);
  }
  EXPECT_EQ(texts.size(), 14u) << "each code says something of its own";
  for (const int code : {int{DEZEK_OK}, 1, -15, -1000}) {
    ASSERT_NE(dezek_error_text(code), nullptr);
    EXPECT_STRNE(dezek_error_text(code), "") << code;
  }
}

TEST_F(CApiTest, NullPointersAreRefused) {
  dezek_archive* archive = nullptr;
  ASSERT_EQ(dezek_open(archive_.c_str(), &archive), DEZEK_OK);
  dezek_entry entry{};
  uint8_t buffer[8];
  EXPECT_EQ(dezek_open(nullptr, &archive), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_open(archive_.c_str(), nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_next(nullptr, &entry), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_next(archive, nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_read(nullptr, buffer, sizeof buffer), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_extract(nullptr, dir_.c_str(), DEZEK_EXTRACT_TEST, nullptr, nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_data_ok(nullptr), 0);
  dezek_close(nullptr);

  // None of that disturbed the archive.
  ASSERT_EQ(dezek_next(archive, &entry), 1);
  ASSERT_EQ(dezek_next(archive, &entry), 1);
  EXPECT_STREQ(entry.name, "docs\\unix.txt");
  EXPECT_EQ(dezek_read(archive, nullptr, sizeof buffer), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(read_rest_c(archive, 3), to_bytes("from unix\n"));
  EXPECT_EQ(dezek_data_ok(archive), 1);
  dezek_close(archive);
}

// No data is the one error after which the archive goes on; any other
// leaves it good only for closing.
TEST_F(CApiTest, NoDataLeavesTheArchiveUsableOtherErrorsDoNot) {
  builder::FileEntry locked = stored_file("locked.txt", to_bytes("secret"));
  locked.flags |= FILE_FLAG_ENCRYPTED;
  builder::FileEntry later = stored_file("later.txt", to_bytes("later"));
  later.unpack_version = 29;
  const std::string plain =
      write_archive("plain.zek", {locked, later, stored_file("open.txt", to_bytes("open"))});
  dezek_archive* archive = nullptr;
  ASSERT_EQ(dezek_open(plain.c_str(), &archive), DEZEK_OK);
  uint8_t buffer[16];
  dezek_entry entry{};
  EXPECT_EQ(dezek_read(archive, buffer, sizeof buffer), DEZEK_ERROR_NO_DATA) << "no entry yet";
  for (const char* name : {"locked.txt", "later.txt"}) {
    ASSERT_EQ(dezek_next(archive, &entry), 1);
    EXPECT_STREQ(entry.name, name);
    EXPECT_EQ(dezek_read(archive, buffer, sizeof buffer), DEZEK_ERROR_NO_DATA);
  }
  ASSERT_EQ(dezek_next(archive, &entry), 1);
  EXPECT_STREQ(entry.name, "open.txt");
  EXPECT_EQ(read_rest_c(archive, 16), to_bytes("open"));
  dezek_close(archive);

  const std::vector<builder::FileEntry> pieces =
      split_pieces(stored_file("split.bin", sample_content(5000, 91)), {1000});
  const std::string first = write_archive("arc.zek", {pieces[0]}, MAIN_FLAG_VOLUME);
  ASSERT_EQ(dezek_open(first.c_str(), &archive), DEZEK_OK);
  ASSERT_EQ(dezek_next(archive, &entry), 1);
  EXPECT_EQ(entry.split, 1);
  long n = 0;
  while ((n = dezek_read(archive, buffer, sizeof buffer)) > 0) {
  }
  EXPECT_EQ(n, DEZEK_ERROR_VOLUME_DECLINED);
  EXPECT_EQ(dezek_next(archive, &entry), DEZEK_ERROR_USED_UP);
  EXPECT_EQ(dezek_read(archive, buffer, sizeof buffer), DEZEK_ERROR_USED_UP);
  EXPECT_EQ(dezek_data_ok(archive), 0);
  dezek_close(archive);

  long files = -1;
  EXPECT_EQ(dezek_extract(first.c_str(), (dir_ / "out").c_str(), DEZEK_EXTRACT_TEST, &files, nullptr),
            DEZEK_ERROR_VOLUME_DECLINED);
}

}  // namespace
}  // namespace dezek::library_test
