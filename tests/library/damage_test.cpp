// dezek::Archive over damaged and incomplete input: damage to one file's
// data shows in data_ok(); failures of the archive as a whole are thrown,
// with the code that says which, and leave the object used up.
#include "archive/format.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::packed_file;
using builder::stored_file;
using builder::to_bytes;

using DamageTest = LibraryTest;

// A file whose data does not match its stored CRC-32 reads to its end and
// says so; the entry after it is not affected.
TEST_F(DamageTest, ACrcMismatchShowsInDataOk) {
  const Bytes content = sample_content(80000, 40);
  const struct {
    const char* what;
    bool pack;
    bool solid;
  } cases[] = {{"stored", false, false}, {"packed", true, false}, {"solid", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PackerState packer;
    builder::FileEntry damaged =
        c.pack ? packed_file("damaged.bin", content, packer, false) : stored_file("damaged.bin", content);
    damaged.file_crc ^= 0x00010000;
    const Bytes next_content = sample_content(3000, 41);
    const builder::FileEntry next = c.pack ? packed_file("next.txt", next_content, packer, c.solid)
                                           : stored_file("next.txt", next_content);
    const std::string archive_path =
        write_archive("crc.zek", {damaged, next}, static_cast<uint16_t>(c.solid ? MAIN_FLAG_SOLID : 0));

    Archive archive(archive_path);
    ASSERT_NE(archive.next(), nullptr);
    EXPECT_EQ(read_rest(archive, 1000), content) << "the data is given as it unpacks";
    EXPECT_FALSE(archive.data_ok());
    const Entry* entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "next.txt");
    EXPECT_EQ(read_rest(archive, 1000), next_content);
    EXPECT_TRUE(archive.data_ok());
  }
}

// A file whose data is damaged in the middle (one flipped byte) is not
// reported sound, whatever it unpacks to.
TEST_F(DamageTest, ADamagedDataByteShowsInDataOk) {
  const Bytes content = sample_content(20000, 42);
  for (const bool pack : {false, true}) {
    SCOPED_TRACE(pack ? "packed" : "stored");
    PackerState packer;
    builder::FileEntry file =
        pack ? packed_file("f.bin", content, packer, false) : stored_file("f.bin", content);
    file.packed[file.packed.size() / 2] ^= 0x40;
    const std::string archive_path = write_archive("flip.zek", {file, stored_file("z", to_bytes("z"))});
    Archive archive(archive_path);
    ASSERT_NE(archive.next(), nullptr);
    read_rest(archive, 4096);
    EXPECT_FALSE(archive.data_ok());
    const Entry* entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "z");
  }
}

// A compressed stream that ends before its file does: the read ends, the
// data is not sound, and the archive goes on after it.  The compressed file
// after it starts afresh with a run of zeros, copied from the window as a
// fresh start leaves it: whatever the cut stream wrote into the window, up
// to all of it, must be gone by then.
TEST_F(DamageTest, ATruncatedCompressedStreamEndsTheRead) {
  const Bytes content = sample_content(100000, 43);
  PackerState packer;
  const builder::FileEntry whole = packed_file("cut.bin", content, packer, false);
  Bytes fresh(3000, 0);
  const Bytes fresh_text = sample_content(20000, 45);
  fresh.insert(fresh.end(), fresh_text.begin(), fresh_text.end());
  const builder::FileEntry fresh_file = packed_file("fresh.bin", fresh, packer, false);
  const struct {
    std::size_t keep;
    std::size_t at_least;  // bytes the cut stream still gives
  } cases[] = {
      {0, 0},
      {1, 0},
      {whole.packed.size() / 3, 0},
      {whole.packed.size() * 9 / 10, 65536},  // past the end of the window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "keeping " << c.keep << " of " << whole.packed.size()
                                    << " packed bytes");
    builder::FileEntry cut = whole;
    cut.packed.resize(c.keep);
    const std::string archive_path =
        write_archive("cut.zek", {cut, stored_file("after.txt", to_bytes("after")), fresh_file});
    Archive archive(archive_path);
    ASSERT_NE(archive.next(), nullptr);
    const Bytes got = read_rest(archive, 8192);
    EXPECT_LE(got.size(), content.size());
    EXPECT_GE(got.size(), c.at_least);
    EXPECT_FALSE(archive.data_ok());
    const Entry* entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "after.txt");
    EXPECT_EQ(read_rest(archive, 8192), to_bytes("after"));
    EXPECT_TRUE(archive.data_ok());
    entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "fresh.bin");
    EXPECT_TRUE(read_rest(archive, 8192) == fresh) << "the file after the cut one comes out changed";
    EXPECT_TRUE(archive.data_ok());
  }
}

// The archive file itself ends inside a file's data: the file is not
// sound, and the archive, whose end is no clean one, is broken.
TEST_F(DamageTest, AnArchiveCutInsideAFileEndsTheRead) {
  const Bytes content = sample_content(50000, 44);
  for (const bool pack : {false, true}) {
    SCOPED_TRACE(pack ? "packed" : "stored");
    PackerState packer;
    builder::ArchiveBuilder archive_bytes;
    archive_bytes.marker().main_header().file(pack ? packed_file("f.bin", content, packer, false)
                                                   : stored_file("f.bin", content));
    archive_bytes.truncate(archive_bytes.bytes.size() - 100);
    const std::string archive_path = write("short.zek", archive_bytes.bytes);
    Archive archive(archive_path);
    ASSERT_NE(archive.next(), nullptr);
    read_rest(archive, 8192);
    EXPECT_FALSE(archive.data_ok());
    EXPECT_EQ(error_of([&] { archive.next(); }), ErrorCode::broken_archive);
  }
}

TEST_F(DamageTest, WhatIsNoArchiveIsRefused) {
  builder::ArchiveBuilder wrong_marker;
  wrong_marker.marker().main_header();
  wrong_marker.bytes[3] = '?';
  builder::ArchiveBuilder marker_only;
  marker_only.marker();
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"text", to_bytes("just some text, long enough to hold a header or two\n")},
      {"empty", {}},
      {"a wrong marker", wrong_marker.bytes},
      {"a marker alone", marker_only.bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write("not.zek", c.bytes);
    EXPECT_EQ(error_of([&] { Archive archive(file); }), ErrorCode::not_an_archive);
  }
}

TEST_F(DamageTest, WhatCannotBeOpenedIsAnOpenFailure) {
  EXPECT_EQ(error_of([&] { Archive archive(path("missing.zek")); }), ErrorCode::open_failed);
  EXPECT_EQ(error_of([&] { Archive archive(path("no-such-folder/a.zek")); }), ErrorCode::open_failed);
}

class MissingVolumeTest : public LibraryTest {
 protected:
  // arc.zek holds the first half of a stored file that goes on in arc.z00.
  void SetUp() override {
    LibraryTest::SetUp();
    content_ = sample_content(40000, 45);
    const std::vector<builder::FileEntry> pieces = split_pieces(stored_file("big.bin", content_), {15000});
    first_ = write_archive("arc.zek", {pieces[0]}, MAIN_FLAG_VOLUME);
    builder::ArchiveBuilder second;
    second.marker().main_header({.flags = MAIN_FLAG_VOLUME}).file(pieces[1]);
    second_volume_ = second.bytes;
  }

  Bytes content_;
  std::string first_;
  Bytes second_volume_;
};

// The volume is asked for by its name; asking again after a true, and a
// false ends the reading with volume_declined.  The object is then used up.
TEST_F(MissingVolumeTest, TheMissingVolumeIsAskedForUntilDeclined) {
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read ? "reading the file" : "passing it over");
    std::vector<std::string> asked;
    OpenOptions options;
    options.on_volume_needed = [&asked](const std::string& volume) {
      asked.push_back(volume);
      return asked.size() < 2;
    };
    Archive archive(first_, options);
    const Entry* entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->split);
    if (read) {
      EXPECT_EQ(error_of([&] { read_rest(archive, 4096); }), ErrorCode::volume_declined);
    } else {
      EXPECT_EQ(error_of([&] { archive.next(); }), ErrorCode::volume_declined);
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(fs::path(asked[0]).filename(), "arc.z00");
    EXPECT_EQ(asked[1], asked[0]);

    uint8_t buffer[16];
    EXPECT_EQ(error_of([&] { archive.next(); }), ErrorCode::used_up);
    EXPECT_EQ(error_of([&] { archive.read(buffer, sizeof buffer); }), ErrorCode::used_up);
    EXPECT_EQ(error_of([&] { archive.next(); }), ErrorCode::used_up);
    EXPECT_FALSE(archive.data_ok());
  }
}

TEST_F(MissingVolumeTest, WithoutAQuestionTheRunStopsAtOnce) {
  Archive archive(first_);
  ASSERT_NE(archive.next(), nullptr);
  EXPECT_EQ(error_of([&] { read_rest(archive, 4096); }), ErrorCode::volume_declined);
  EXPECT_EQ(error_of([&] { archive.next(); }), ErrorCode::used_up);
}

// A volume that turns up while it is asked for is read on.
TEST_F(MissingVolumeTest, AVolumeSuppliedWhenAskedIsReadOn) {
  int asked = 0;
  OpenOptions options;
  options.on_volume_needed = [&](const std::string& volume) {
    ++asked;
    std::ofstream(volume, std::ios::binary)
        .write(reinterpret_cast<const char*>(second_volume_.data()),
               static_cast<std::streamsize>(second_volume_.size()));
    return true;
  };
  Archive archive(first_, options);
  ASSERT_NE(archive.next(), nullptr);
  EXPECT_EQ(read_rest(archive, 3000), content_);
  EXPECT_TRUE(archive.data_ok());
  EXPECT_EQ(archive.next(), nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::exists(dir_ / "arc.z00"));
}

// An entry whose data cannot be unpacked refuses read() and leaves the
// archive usable; so does read() where there is no entry.
TEST_F(DamageTest, UnreadableEntriesRefuseReadAndTheArchiveGoesOn) {
  PackerState packer;
  builder::FileEntry locked = stored_file("locked.txt", to_bytes("secret"));
  locked.flags |= FILE_FLAG_ENCRYPTED;
  builder::FileEntry later = packed_file("later.bin", sample_content(5000, 46), packer, false);
  later.unpack_version = 20;
  builder::FileEntry older = stored_file("older.txt", to_bytes("old"));
  older.unpack_version = 13;
  const Bytes good = sample_content(6000, 47);
  const std::string archive_path =
      write_archive("unreadable.zek", {locked, later, older, packed_file("good.txt", good, packer, false)});

  Archive archive(archive_path);
  uint8_t buffer[64];
  EXPECT_EQ(error_of([&] { archive.read(buffer, sizeof buffer); }), ErrorCode::no_data) << "before any entry";
  for (const char* name : {"locked.txt", "later.bin", "older.txt"}) {
    SCOPED_TRACE(name);
    const Entry* entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, name);
    EXPECT_FALSE(entry->readable());
    EXPECT_EQ(error_of([&] { archive.read(buffer, sizeof buffer); }), ErrorCode::no_data);
    EXPECT_EQ(error_of([&] { archive.read(buffer, sizeof buffer); }), ErrorCode::no_data) << "and again";
    EXPECT_FALSE(archive.data_ok());
  }
  const Entry* entry = archive.next();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "good.txt");
  EXPECT_EQ(read_rest(archive, 100), good);
  EXPECT_TRUE(archive.data_ok());
  EXPECT_EQ(archive.next(), nullptr);
  EXPECT_EQ(error_of([&] { archive.read(buffer, sizeof buffer); }), ErrorCode::no_data) << "after the last";
}

// In a solid archive the files after an encrypted one cannot be unpacked:
// moving past it fails the archive.
TEST_F(DamageTest, AnEncryptedFileInASolidArchiveEndsIt) {
  PackerState packer;
  builder::FileEntry locked = packed_file("locked.bin", sample_content(4000, 48), packer, false);
  locked.flags |= FILE_FLAG_ENCRYPTED;
  const std::string archive_path =
      write_archive("solid.zek", {locked, packed_file("after.bin", sample_content(4000, 49), packer, true)},
                    MAIN_FLAG_SOLID);
  Archive archive(archive_path);
  const Entry* entry = archive.next();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->encrypted);
  EXPECT_EQ(error_of([&] { archive.next(); }), ErrorCode::encrypted_in_solid);
  EXPECT_EQ(error_of([&] { archive.next(); }), ErrorCode::used_up);
}

// A file header whose check fails is still used, and says so.
TEST_F(DamageTest, ABrokenHeaderCheckIsReported) {
  builder::FileEntry file = stored_file("odd.txt", to_bytes("content"));
  file.bad_crc = true;
  const std::string archive_path = write_archive("hdr.zek", {file, stored_file("fine.txt", to_bytes("ok"))});
  Archive archive(archive_path);
  const Entry* entry = archive.next();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "odd.txt");
  EXPECT_FALSE(entry->header_intact);
  EXPECT_EQ(read_rest(archive, 3), to_bytes("content"));
  entry = archive.next();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->header_intact);
}

}  // namespace
}  // namespace dezek::library_test
