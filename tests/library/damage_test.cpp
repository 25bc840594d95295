// dezek::Archive over damaged and incomplete input: damage to one file's
// data shows in data_ok(); failures of the archive as a whole are thrown,
// with the code that says which, and leave the object used up.
#include <functional>

#include "archive/format.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::packed_file;
using builder::stored_file;
using builder::to_bytes;

using DamageTest = LibraryTest;

OpenOptions tolerating(bool tolerant) {
  OpenOptions options;
  options.tolerate_damage = tolerant;
  return options;
}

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

// The archive file itself ends inside a file's data.  Read tolerantly, the
// file is there and not sound (read strictly, the run stops at its header:
// see ReadingStrictlyStopsAtTheFirstDamage).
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
    Archive archive(archive_path, tolerating(true));
    ASSERT_NE(archive.next(), nullptr);
    read_rest(archive, 8192);
    EXPECT_FALSE(archive.data_ok());
    EXPECT_EQ(archive.next(), nullptr);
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
  // A volume is a regular file.
  fs::create_directory(path("folder.zek"));
  EXPECT_EQ(error_of([&] { Archive archive(path("folder.zek")); }), ErrorCode::open_failed);
  EXPECT_EQ(error_of([&] { list(path("folder.zek")); }), ErrorCode::open_failed);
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

// Read tolerantly, a file header whose check fails (and that leads to a
// sound one) is still used, and says so.
TEST_F(DamageTest, ABrokenHeaderCheckIsReported) {
  builder::FileEntry file = stored_file("odd.txt", to_bytes("content"));
  file.bad_crc = true;
  const std::string archive_path = write_archive("hdr.zek", {file, stored_file("fine.txt", to_bytes("ok"))});
  Archive archive(archive_path, tolerating(true));
  const Entry* entry = archive.next();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "odd.txt");
  EXPECT_FALSE(entry->header_intact);
  EXPECT_EQ(read_rest(archive, 3), to_bytes("content"));
  entry = archive.next();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->header_intact);
}

// A file is whole only when it comes out exactly as long as its header
// says: a stored file's check value can match the bytes it has when there
// are fewer (down to none, whose check value is 0) or more of them.  The
// reader, extraction and testing on one thread or several all say so.
TEST_F(DamageTest, AFileNotAsLongAsItsHeaderSaysIsNotSound) {
  const auto claiming = [](builder::FileEntry file, uint32_t size) {
    file.unpacked_size = size;
    return file;
  };
  const auto cut_archive = [](const builder::FileEntry& file, std::size_t cut) {
    builder::ArchiveBuilder archive;
    archive.marker().main_header().file(file);
    archive.truncate(archive.bytes.size() - cut);
    return archive.bytes;
  };
  builder::FileEntry lost_data = stored_file("f.txt", to_bytes("abcdef"));
  lost_data.file_crc = 0;  // the check value of no bytes at all
  const builder::FileEntry after = stored_file("after.txt", to_bytes("after"));
  const struct {
    const char* what;
    Bytes archive;
    bool tolerant;
  } cases[] = {
      {"stored, shorter than it says",
       builder::ArchiveBuilder{}
           .marker()
           .main_header()
           .file(claiming(stored_file("f.txt", to_bytes("abc")), 4))
           .file(after)
           .bytes,
       false},
      {"stored, empty but claiming bytes",
       builder::ArchiveBuilder{}
           .marker()
           .main_header()
           .file(claiming(stored_file("f.txt", {}), 5))
           .file(after)
           .bytes,
       false},
      {"stored, longer than it says",
       builder::ArchiveBuilder{}
           .marker()
           .main_header()
           .file(claiming(stored_file("f.txt", to_bytes("abcdef")), 3))
           .file(after)
           .bytes,
       false},
      {"stored, its data cut off by the end of the archive", cut_archive(lost_data, 6), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write("size.zek", c.archive);
    Archive archive(file, tolerating(c.tolerant));
    ASSERT_NE(archive.next(), nullptr);
    read_rest(archive, 100);
    EXPECT_FALSE(archive.data_ok());
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      std::vector<FileOutcome> outcomes;
      ExtractOptions options;
      options.test_only = true;
      options.threads = threads;
      options.tolerate_damage = c.tolerant;
      options.on_file = [&outcomes](const Entry& entry, const std::string&, FileOutcome outcome) {
        if (entry.name == "f.txt") outcomes.push_back(outcome);
      };
      const ExtractSummary summary = extract(file, options);
      ASSERT_EQ(outcomes.size(), 1u);
      EXPECT_NE(outcomes.front(), FileOutcome::ok);
      EXPECT_EQ(summary.errors, 1);
    }
  }
}

// Not tolerating damage, reading stops at the first damage with
// broken_archive, naming the volume and the offset of the damaged block,
// wherever it is: the reader, the listing and extraction alike.  The files
// before it are given; nothing after it is, and nothing looks whole.
TEST_F(DamageTest, ReadingStrictlyStopsAtTheFirstDamage) {
  const builder::FileEntry first = stored_file("first.txt", to_bytes("first"));
  const builder::FileEntry last = stored_file("last.txt", to_bytes("last"));
  builder::FileEntry broken = stored_file("broken.txt", to_bytes("broken"));
  broken.bad_crc = true;
  builder::ArchiveBuilder head;
  head.marker().main_header().file(first);
  const int64_t damage_at = static_cast<int64_t>(head.bytes.size());
  const auto then = [&head](const std::function<void(builder::ArchiveBuilder&)>& rest) {
    builder::ArchiveBuilder archive = head;
    rest(archive);
    return archive.bytes;
  };
  const struct {
    const char* what;
    Bytes archive;
    int64_t offset;
    bool none_before;  // the damage comes before any file
  } cases[] = {
      {"a file header that fails its check", then([&](auto& a) { a.file(broken).file(last); }), damage_at,
       false},
      {"a block of no known type", then([&](auto& a) { a.block(0x10, 0).file(last); }), damage_at, false},
      {"a file cut short by the end of the archive", then([&](auto& a) {
         a.file(stored_file("cut.txt", sample_content(3000, 5)));
         a.truncate(a.bytes.size() - 100);
       }),
       damage_at, false},
      {"a main header that fails its check",
       builder::ArchiveBuilder{}.marker().main_header({.bad_crc = true}).file(first).bytes, 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write("strict.zek", c.archive);
    const auto expect_damage_at = [&](const std::function<void()>& call) {
      try {
        call();
        ADD_FAILURE() << "no error";
      } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::broken_archive);
        EXPECT_EQ(error.volume(), file);
        EXPECT_EQ(error.offset(), c.offset);
        EXPECT_NE(std::string(error.what()).find("offset " + std::to_string(c.offset)), std::string::npos)
            << error.what();
      }
    };
    expect_damage_at([&] {
      Archive archive(file);
      if (!c.none_before) {
        const Entry* entry = archive.next();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, "first.txt");
        EXPECT_EQ(read_rest(archive, 100), to_bytes("first"));
        EXPECT_TRUE(archive.data_ok());
      }
      while (archive.next() != nullptr) {
      }
    });
    if (c.none_before) {
      expect_damage_at([&] { list(file); });
    } else {
      const Listing listing = list(file);
      ASSERT_EQ(listing.entries.size(), 1u);
      EXPECT_EQ(listing.entries.front().name, "first.txt");
      EXPECT_EQ(listing.stopped, ErrorCode::broken_archive);
      EXPECT_EQ(listing.stopped_offset, c.offset);
    }
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      std::vector<std::string> told;
      ExtractOptions options;
      options.test_only = true;
      options.threads = threads;
      options.on_file = [&told](const Entry& entry, const std::string&, FileOutcome) {
        told.push_back(entry.name);
      };
      expect_damage_at([&] { extract(file, options); });
      EXPECT_EQ(told, c.none_before ? std::vector<std::string>{} : std::vector<std::string>{"first.txt"});
    }
  }
}

}  // namespace
}  // namespace dezek::library_test
