// dezek::Archive over sound archives: what each entry says about itself,
// and its data read back exactly however the reads are cut, in plain, solid
// and multi-volume archives.
#include <algorithm>
#include <ctime>
#include <optional>
#include <thread>

#include "archive/format.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::directory_entry;
using builder::dos_time;
using builder::packed_file;
using builder::stored_file;
using builder::to_bytes;

using ReaderTest = LibraryTest;

TEST_F(ReaderTest, EntriesCarryTheirStoredMetadata) {
  PackerState packer;
  builder::FileEntry folder = directory_entry("docs");
  folder.file_time = dos_time(2001, 9, 8, 7, 6, 4);

  builder::FileEntry unix_file = stored_file("docs\\read me.txt", to_bytes("hello\n"));
  unix_file.host_os = HOST_OS_UNIX;
  unix_file.attributes = 0100640;
  unix_file.file_time = dos_time(2024, 2, 29, 13, 45, 58);

  builder::FileEntry packed = packed_file("docs\\sub\\data.bin", sample_content(3000, 1), packer, false);
  packed.attributes = ATTR_READ_ONLY | ATTR_ARCHIVE;
  packed.file_time = dos_time(1980, 1, 1, 0, 0, 0);

  // A Unix entry whose mode says directory is a folder entry, as an
  // MS-DOS entry with the directory attribute is.
  builder::FileEntry unix_folder_mode = stored_file("bin", {});
  unix_folder_mode.host_os = HOST_OS_UNIX;
  unix_folder_mode.attributes = 040755;

  builder::FileEntry no_date = stored_file("no-date.txt", to_bytes("x"));
  no_date.file_time = dos_time(2020, 2, 30, 10, 0);  // 30 February

  builder::FileEntry later = stored_file("later.bin", to_bytes("made by a later version"));
  later.unpack_version = 20;

  builder::FileEntry locked = stored_file("locked.txt", to_bytes("secret"));
  locked.flags |= FILE_FLAG_ENCRYPTED;

  builder::FileEntry slashed = stored_file("tools/run.sh", to_bytes("#!/bin/sh\n"));
  slashed.host_os = HOST_OS_UNIX;
  slashed.attributes = 0100755;

  const std::string archive_path = write_archive(
      "meta.zek", {folder, unix_file, packed, unix_folder_mode, no_date, later, locked, slashed});

  struct Expected {
    std::string name;
    uint32_t size;
    bool folder;
    uint8_t host_os;
    uint32_t attributes;
    uint32_t dos_time;
    uint8_t method;
    uint8_t version;
    bool encrypted;
    bool readable;
  };
  const std::vector<Expected> expected = {
      {"docs", 0, true, 0, ATTR_DIRECTORY, folder.file_time, '0', 15, false, true},
      {"docs\\read me.txt", 6, false, 3, 0100640, unix_file.file_time, '0', 15, false, true},
      {"docs\\sub\\data.bin", 3000, false, 0, 0x21, packed.file_time, builder::METHOD_PACKED, 15, false,
       true},
      {"bin", 0, true, 3, 040755, unix_folder_mode.file_time, '0', 15, false, true},
      {"no-date.txt", 1, false, 0, 0x20, no_date.file_time, '0', 15, false, true},
      {"later.bin", 23, false, 0, 0x20, later.file_time, '0', 20, false, false},
      {"locked.txt", 6, false, 0, 0x20, locked.file_time, '0', 15, true, false},
      {"tools\\run.sh", 10, false, 3, 0100755, slashed.file_time, '0', 15, false, true},
  };

  Archive archive(archive_path);
  EXPECT_FALSE(archive.solid());
  for (const Expected& want : expected) {
    SCOPED_TRACE(want.name);
    const Entry* entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, want.name);
    EXPECT_EQ(entry->size, want.size);
    EXPECT_EQ(entry->folder, want.folder);
    EXPECT_EQ(entry->host_os, want.host_os);
    EXPECT_EQ(entry->attributes, want.attributes);
    EXPECT_EQ(entry->dos_time, want.dos_time);
    EXPECT_EQ(entry->method, want.method);
    EXPECT_EQ(entry->version, want.version);
    EXPECT_EQ(entry->encrypted, want.encrypted);
    EXPECT_EQ(entry->readable(), want.readable);
    EXPECT_FALSE(entry->split);
    EXPECT_TRUE(entry->header_intact);
  }
  EXPECT_EQ(archive.next(), nullptr);
  EXPECT_EQ(archive.next(), nullptr) << "the end stays the end";
}

// modified() is the stored local date and time as a moment; a stored value
// that is no date gives nothing rather than a rolled-over one.
TEST_F(ReaderTest, ModifiedTurnsTheStoredDateIntoLocalTime) {
  const struct {
    int year, month, day, hour, minute, second;
    bool real;
  } cases[] = {
      {2024, 2, 29, 13, 45, 58, true}, {1980, 1, 1, 0, 0, 0, true},    {2107, 12, 31, 23, 59, 58, true},
      {2023, 2, 29, 12, 0, 0, false},  {2020, 4, 31, 12, 0, 0, false}, {2020, 13, 1, 12, 0, 0, false},
      {2020, 0, 1, 12, 0, 0, false},   {2020, 1, 0, 12, 0, 0, false},  {2020, 1, 1, 24, 0, 0, false},
      {2020, 1, 1, 12, 60, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':'
                                    << c.minute << ':' << c.second);
    Entry entry;
    entry.dos_time = dos_time(c.year, c.month, c.day, c.hour, c.minute, c.second);
    const std::optional<std::time_t> moment = entry.modified();
    ASSERT_EQ(moment.has_value(), c.real);
    if (!c.real) continue;
    std::tm local{};
    ASSERT_NE(localtime_r(&*moment, &local), nullptr);
    EXPECT_EQ(local.tm_year + 1900, c.year);
    EXPECT_EQ(local.tm_mon + 1, c.month);
    EXPECT_EQ(local.tm_mday, c.day);
    EXPECT_EQ(local.tm_hour, c.hour);
    EXPECT_EQ(local.tm_min, c.minute);
    EXPECT_EQ(local.tm_sec, c.second);
  }
}

// Stored and compressed files, small and larger than the 64 KiB steps the
// data moves in, read in reads of many sizes: each comes back exactly.
TEST_F(ReaderTest, EveryFilesDataComesBackWhateverTheReadSize) {
  PackerState packer;
  const std::vector<std::pair<std::string, Bytes>> contents = {
      {"empty.txt", {}},
      {"small.txt", to_bytes("a small stored file\n")},
      {"big-stored.bin", sample_content(150001, 2)},
      {"small-packed.txt", sample_content(777, 3)},
      {"big-packed.bin", sample_content(300007, 4)},
  };
  std::vector<builder::FileEntry> files = {directory_entry("folder")};
  for (const auto& [name, content] : contents) {
    const bool pack = name.find("packed") != std::string::npos;
    files.push_back(pack ? packed_file(name, content, packer, false) : stored_file(name, content));
  }
  const std::string archive_path = write_archive("data.zek", files);

  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4099}, std::size_t{65535},
                                  std::size_t{65536}, std::size_t{70001}, std::size_t{1} << 20}) {
    SCOPED_TRACE(testing::Message() << "reads of " << chunk);
    Archive archive(archive_path);
    const Entry* entry = archive.next();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->folder);
    EXPECT_TRUE(read_rest(archive, chunk).empty());
    EXPECT_TRUE(archive.data_ok());
    for (const auto& [name, content] : contents) {
      SCOPED_TRACE(name);
      entry = archive.next();
      ASSERT_NE(entry, nullptr);
      ASSERT_EQ(entry->name, name);
      EXPECT_FALSE(archive.data_ok()) << "nothing has been read yet";
      EXPECT_EQ(read_rest(archive, chunk), content);
      EXPECT_TRUE(archive.data_ok());
      uint8_t more[8];
      EXPECT_EQ(archive.read(more, sizeof more), 0u) << "the end of the data stays its end";
      EXPECT_TRUE(archive.data_ok());
    }
    EXPECT_EQ(archive.next(), nullptr);
  }
}

// Archives read in several threads at once, each opened and closed many
// times: every reader has state of its own, and what readers share (the
// archive streams' buffers) is handed out and taken back safely.
TEST_F(ReaderTest, ArchivesReadInSeveralThreadsAtOnce) {
  PackerState packer;
  const Bytes content = sample_content(100003, 7);
  const std::string archive_path = write_archive(
      "threads.zek", {packed_file("a.txt", content, packer, false), stored_file("b.txt", content)});
  constexpr int kThreads = 4;
  std::vector<int> sound(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 25; ++round) {
        Archive archive(archive_path);
        bool same = true;
        while (archive.next() != nullptr)
          same = same && read_rest(archive, 4096 + 1000 * static_cast<std::size_t>(t)) == content;
        if (same) ++sound[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(sound, std::vector<int>(kThreads, 25));
}

// In a solid archive each file is packed against the ones before it; an
// entry reached without reading those must still come out whole.
TEST_F(ReaderTest, SolidEntriesReadAfterOthersWerePassedOver) {
  PackerState packer;
  const Bytes first = sample_content(90000, 10);
  Bytes second = sample_content(5000, 11);
  // The third file repeats the first, so it is packed as matches into the
  // window the first file left.
  Bytes third = first;
  third.insert(third.end(), second.begin(), second.end());
  const Bytes fourth = sample_content(70000, 12);
  const std::vector<std::pair<std::string, Bytes>> contents = {
      {"one.txt", first}, {"two.txt", second}, {"three.txt", third}, {"four.txt", fourth}};
  std::vector<builder::FileEntry> files;
  for (std::size_t i = 0; i < contents.size(); ++i)
    files.push_back(packed_file(contents[i].first, contents[i].second, packer, i > 0));
  ASSERT_LT(files[2].packed.size(), third.size() / 4) << "the third file should lean on the first";
  const std::string archive_path = write_archive("solid.zek", files, MAIN_FLAG_SOLID);

  // Which entries are read (the others are passed over), and how many
  // bytes of each before moving on (0 = all of it).
  const struct {
    std::vector<int> read;
    std::size_t part = 0;
  } cases[] = {
      {{3}},          {{2}},          {{2, 3}},       {{0, 2}},           {{1, 3}},
      {{0, 1, 2, 3}}, {{0, 1, 3}, 1}, {{0, 2}, 4000}, {{1, 2, 3}, 70000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "read " << testing::PrintToString(c.read) << " part " << c.part);
    Archive archive(archive_path);
    EXPECT_TRUE(archive.solid());
    for (int i = 0; i < 4; ++i) {
      const Entry* entry = archive.next();
      ASSERT_NE(entry, nullptr);
      ASSERT_EQ(entry->name, contents[static_cast<std::size_t>(i)].first);
      if (std::find(c.read.begin(), c.read.end(), i) == c.read.end()) continue;
      const Bytes& want = contents[static_cast<std::size_t>(i)].second;
      const bool last_read = i == c.read.back();
      if (c.part != 0 && !last_read) {
        // Part of this one, then on to the next.
        std::vector<uint8_t> some(std::min(c.part, want.size()));
        std::size_t got = 0;
        while (got < some.size()) {
          const std::size_t n = archive.read(some.data() + got, some.size() - got);
          ASSERT_GT(n, 0u);
          got += n;
        }
        EXPECT_TRUE(std::equal(some.begin(), some.end(), want.begin()));
        continue;
      }
      EXPECT_EQ(read_rest(archive, 10007), want);
      EXPECT_TRUE(archive.data_ok());
    }
    EXPECT_EQ(archive.next(), nullptr);
  }
}

// A file left part way: next() moves to the next entry, whose data is read
// whole, in plain and solid archives, stored and compressed.  The next file
// opens with a run of zeros, which a fresh stream copies from the window as
// it stands at the start, all zeros: it comes out right only when nothing the
// file left part way wrote is still there.
TEST_F(ReaderTest, NextAfterReadingPartOfAFile) {
  const Bytes a = sample_content(200000, 20);
  Bytes b(3000, 0);
  const Bytes b_text = sample_content(30000, 21);
  b.insert(b.end(), b_text.begin(), b_text.end());
  const struct {
    const char* what;
    bool pack;
    bool solid;
    std::size_t part;
  } cases[] = {
      {"stored, one byte", false, false, 1},     {"stored, over a step", false, false, 70000},
      {"packed, one byte", true, false, 1},      {"packed, over a step", true, false, 100000},
      {"solid, one byte", true, true, 1},        {"solid, all but one", true, true, 199999},
      {"solid, over a step", true, true, 70000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PackerState packer;
    std::vector<builder::FileEntry> files;
    if (c.pack) {
      files = {packed_file("a.bin", a, packer, false), packed_file("b.bin", b, packer, c.solid)};
    } else {
      files = {stored_file("a.bin", a), stored_file("b.bin", b)};
    }
    files.push_back(stored_file("c.txt", to_bytes("last")));
    const std::string archive_path =
        write_archive("part.zek", files, static_cast<uint16_t>(c.solid ? MAIN_FLAG_SOLID : 0));

    Archive archive(archive_path);
    ASSERT_NE(archive.next(), nullptr);
    std::vector<uint8_t> some(c.part);
    std::size_t got = 0;
    while (got < some.size()) {
      const std::size_t n = archive.read(some.data() + got, some.size() - got);
      ASSERT_GT(n, 0u);
      got += n;
    }
    EXPECT_TRUE(std::equal(some.begin(), some.end(), a.begin()));
    const Entry* entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "b.bin");
    EXPECT_FALSE(archive.data_ok());
    EXPECT_EQ(read_rest(archive, 4096), b);
    EXPECT_TRUE(archive.data_ok());
    entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "c.txt");
    EXPECT_EQ(read_rest(archive, 3), to_bytes("last"));
    EXPECT_EQ(archive.next(), nullptr);
  }
}

// A file cut over volumes is one entry; its pieces after the first are
// never entries of their own, whether it is read or passed over.
TEST_F(ReaderTest, AFileSplitOverVolumesIsOneEntry) {
  const Bytes content = sample_content(120000, 30);
  const struct {
    const char* what;
    bool pack;
    std::vector<std::size_t> cuts;  // bytes of packed data in each volume but the last
    bool read;
  } cases[] = {
      {"stored over two", false, {50000}, true},      {"stored over three", false, {1, 100000}, true},
      {"packed over two", true, {1000}, true},        {"packed over three", true, {7, 9000}, true},
      {"stored, passed over", false, {50000}, false}, {"packed, passed over", true, {100, 200}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PackerState packer;
    const builder::FileEntry whole = c.pack ? packed_file("dir\\whole.bin", content, packer, false)
                                            : stored_file("dir\\whole.bin", content);
    const std::vector<builder::FileEntry> pieces = split_pieces(whole, c.cuts);
    ASSERT_EQ(pieces.size(), c.cuts.size() + 1);
    for (const char* stale : {"arc.zek", "arc.z00", "arc.z01"}) fs::remove(path(stale));

    const std::string first = write_archive(
        "arc.zek", {stored_file("before.txt", to_bytes("before")), pieces[0]}, MAIN_FLAG_VOLUME);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
      std::vector<builder::FileEntry> files = {pieces[i]};
      if (i + 1 == pieces.size()) files.push_back(stored_file("after.txt", to_bytes("after")));
      write_archive("arc.z0" + std::to_string(i - 1), files, MAIN_FLAG_VOLUME);
    }

    std::vector<std::string> asked;
    OpenOptions options;
    options.on_volume_needed = [&asked](const std::string& volume) {
      asked.push_back(volume);
      return false;
    };
    Archive archive(first, options);
    const Entry* entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "before.txt");
    entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "dir\\whole.bin");
    EXPECT_EQ(entry->size, content.size());
    EXPECT_TRUE(entry->split);
    if (c.read) {
      EXPECT_EQ(read_rest(archive, 999), content);
      EXPECT_TRUE(archive.data_ok());
    }
    entry = archive.next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "after.txt");
    EXPECT_FALSE(entry->split);
    EXPECT_EQ(read_rest(archive, 2), to_bytes("after"));
    EXPECT_TRUE(archive.data_ok());
    EXPECT_EQ(archive.next(), nullptr);
    EXPECT_TRUE(asked.empty()) << "every volume was there";
  }
}

// Archive is movable: the moved-to object reads on where the other stood.
TEST_F(ReaderTest, AMovedArchiveReadsOn) {
  const std::string archive_path =
      write_archive("move.zek", {stored_file("a", to_bytes("first")), stored_file("b", to_bytes("second"))});
  Archive archive(archive_path);
  ASSERT_NE(archive.next(), nullptr);
  Archive moved(std::move(archive));
  const Entry* entry = moved.next();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "b");
  EXPECT_EQ(read_rest(moved, 100), to_bytes("second"));
  EXPECT_TRUE(moved.data_ok());
}

}  // namespace
}  // namespace dezek::library_test
