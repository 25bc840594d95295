// dezek::list, match_pattern, Archive::find and the extraction options that
// zek stands on: what a program sees of an archive without unpacking it,
// and how it picks and places what it takes.
#include <sys/stat.h>

#include "archive/format.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::directory_entry;
using builder::packed_file;
using builder::stored_file;
using builder::to_bytes;

TEST(MatchPattern, ShellWildcardsOverTheWholePath) {
  const struct {
    const char* pattern;
    const char* path;
    bool match;
  } cases[] = {
      {"*", "a/b/c.txt", true},
      {"*.txt", "docs/readme.txt", true},  // '*' crosses folders
      {"*.txt", "docs/readme.txt.bak", false},
      {"docs/*", "docs/a/b", true},
      {"docs/*", "doc/a", false},
      {"docs\\*.txt", "docs/x.txt", true},  // either separator in the pattern
      {"docs/*.txt", "docs\\x.txt", true},  // and in the path
      {"?.c", "a.c", true},
      {"?.c", "ab.c", false},
      {"?", "/", true},
      {"[abc].c", "b.c", true},
      {"[a-c].c", "d.c", false},
      {"[!a-c].c", "d.c", true},
      {"[^a-c].c", "a.c", false},
      {"[]].c", "].c", true},       // ']' first in a set is one of its members
      {"[a.c", "[a.c", true},       // an unclosed '[' is itself
      {"README", "readme", false},  // case counts
      {"", "", true},
      {"", "a", false},
      {"a*b*c*d", "a-b-c-d", true},
      {"a*b*c*d", "abcabcabc", false},
      {"*caf\xc3\xa9*", "x/caf\xc3\xa9.txt", true},  // UTF-8 passes as it is
      {"caf?.txt", "caf\xc3\xa9.txt", true},         // '?' is one character, not one byte
      {"caf??.txt", "caf\xc3\xa9.txt", false},
      {"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true},  // a range of characters
      {"[!\xc3\xa9]x", "\xc3\xa9x", false},
      {"?", "\xff", true},  // a byte that begins no character is one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_pattern(c.pattern, c.path), c.match) << c.pattern << " against " << c.path;
  }
  // A long path against a pattern of many stars stays a single pass.
  const std::string path(100000, 'a');
  EXPECT_FALSE(match_pattern("*a*a*a*a*a*a*a*a*b", path));
}

TEST(Version, OneNumberEverywhere) {
  EXPECT_STREQ(version(), DEZEK_VERSION_STRING);
  EXPECT_EQ(DEZEK_VERSION_NUMBER,
            DEZEK_VERSION_MAJOR * 10000 + DEZEK_VERSION_MINOR * 100 + DEZEK_VERSION_PATCH);
  EXPECT_EQ(next_volume_name("dir/arc.zek"), "dir/arc.z00");
  EXPECT_EQ(next_volume_name("arc"), "");
}

class ListTest : public LibraryTest {};

TEST_F(ListTest, EntriesCarryTheirNamesPlacesAndDates) {
  builder::FileEntry dos = stored_file("DOCS\\CAF\x82.TXT", to_bytes("coffee"));
  dos.file_time =
      (46u << 25) | (12u << 21) | (16u << 16) | (9u << 11) | (30u << 5) | 7u;  // 2026-12-16 09:30:14
  builder::FileEntry unix_file = stored_file("bin/Tool\x82", to_bytes("#!"));
  unix_file.host_os = HOST_OS_UNIX;
  unix_file.attributes = 0100755;
  unix_file.file_time = 0;  // no date
  const std::string archive = write_archive("names.zek", {directory_entry("DOCS"), dos, unix_file});

  ListOptions options;
  Listing listing = list(archive, options);
  ASSERT_EQ(listing.entries.size(), 3u);
  ASSERT_EQ(listing.volumes.size(), 1u);
  EXPECT_EQ(listing.volumes[0].name, archive);
  EXPECT_EQ(listing.volumes[0].size, static_cast<int64_t>(fs::file_size(archive)));
  EXPECT_FALSE(listing.solid);
  EXPECT_FALSE(listing.stopped);

  const Entry& folder = listing.entries[0];
  EXPECT_TRUE(folder.folder);
  EXPECT_EQ(folder.path, "docs");
  EXPECT_EQ(folder.offset, 20);  // right after the marker and the main header

  const Entry& coffee = listing.entries[1];
  EXPECT_EQ(coffee.name, "docs\\caf\x82.txt");
  EXPECT_EQ(coffee.path, "docs/caf\xc3\xa9.txt");  // code page 437, in UTF-8
  EXPECT_EQ(coffee.stored_name, "DOCS\\CAF\x82.TXT");
  EXPECT_EQ(coffee.offset, folder.offset + 32 + 4);
  ASSERT_TRUE(coffee.date_time());
  EXPECT_EQ(coffee.date_time()->year, 2026);
  EXPECT_EQ(coffee.date_time()->second, 14);

  const Entry& tool = listing.entries[2];
  EXPECT_EQ(tool.path, "bin/Tool\x82");  // other systems' names keep their bytes
  EXPECT_FALSE(tool.date_time());

  options.code_page = "866";
  EXPECT_EQ(list(archive, options).entries[1].path, "docs/caf\xd0\x92.txt");
  options.code_page = "no such page";
  EXPECT_EQ(error_of([&] { list(archive, options); }), ErrorCode::unusable_code_page);
}

// A file cut over three volumes is one entry: its packed size over all its
// pieces, its check from its last, its place that of its first; the
// entries after it say which volume holds them.
TEST_F(ListTest, SplitFilesAreJoinedAcrossVolumes) {
  const Bytes content = sample_content(50000, 3);
  PackerState packer;
  const builder::FileEntry whole = packed_file("big.bin", content, packer, false);
  std::vector<builder::FileEntry> pieces = split_pieces(whole, {100, 200});
  pieces[0].file_crc ^= 0xFFFF;  // only the last piece's check counts
  write_archive("arc.zek", {stored_file("a.txt", to_bytes("a")), pieces[0]}, MAIN_FLAG_VOLUME);
  write_archive("arc.z00", {pieces[1]}, MAIN_FLAG_VOLUME);
  write_archive("arc.z01", {pieces[2], stored_file("b.txt", to_bytes("b"))}, MAIN_FLAG_VOLUME);

  const Listing listing = list(path("arc.zek"));
  ASSERT_EQ(listing.volumes.size(), 3u);
  EXPECT_EQ(listing.volumes[2].name, path("arc.z01"));
  ASSERT_EQ(listing.entries.size(), 3u);
  const Entry& big = listing.entries[1];
  EXPECT_EQ(big.packed_size, whole.packed.size());
  EXPECT_EQ(big.crc32, whole.file_crc);
  EXPECT_EQ(big.volume, 0u);
  EXPECT_TRUE(big.split);
  EXPECT_FALSE(big.split_before);
  EXPECT_EQ(listing.entries[2].path, "b.txt");
  EXPECT_EQ(listing.entries[2].volume, 2u);

  // The reader gives the same totals once the data has been read.
  Archive archive(path("arc.zek"));
  const Entry* entry = archive.find("big.bin");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(read_rest(archive, 4096), content);
  EXPECT_TRUE(archive.data_ok());
  EXPECT_EQ(entry->packed_size, whole.packed.size());
  EXPECT_EQ(entry->crc32, whole.file_crc);

  // Opened at a later volume, the tail of the file is an entry that says so.
  const Listing tail = list(path("arc.z01"));
  ASSERT_EQ(tail.entries.size(), 2u);
  EXPECT_TRUE(tail.entries[0].split_before);

  // With the middle volume gone, what came before is still given, and the
  // listing says where it stopped.
  fs::remove(path("arc.z00"));
  std::string asked;
  ListOptions options;
  options.on_volume_needed = [&asked](const std::string& volume) {
    asked = volume;
    return false;
  };
  const Listing cut = list(path("arc.zek"), options);
  EXPECT_EQ(asked, path("arc.z00"));
  ASSERT_TRUE(cut.stopped);
  EXPECT_EQ(*cut.stopped, ErrorCode::volume_declined);
  ASSERT_EQ(cut.entries.size(), 2u);
  EXPECT_EQ(cut.entries[1].path, "big.bin");
}

// A listing reads headers only: a solid archive whose data could not even
// be unpacked lists all the same.
TEST_F(ListTest, ListingUnpacksNothing) {
  builder::FileEntry first = stored_file("first.bin", Bytes(1000, 0xAB));
  first.method = builder::METHOD_PACKED;  // "compressed", but its bytes are no stream
  const std::string archive =
      write_archive("solid.zek", {first, stored_file("second.txt", to_bytes("x"))}, MAIN_FLAG_SOLID);
  const Listing listing = list(archive);
  EXPECT_TRUE(listing.solid);
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(listing.entries[1].path, "second.txt");

  EXPECT_EQ(error_of([&] { list(write("plain.txt", to_bytes("not an archive at all"))); }),
            ErrorCode::not_an_archive);
  EXPECT_EQ(error_of([&] { list(path("missing.zek")); }), ErrorCode::open_failed);
}

TEST_F(ListTest, FindAcceptsEitherSeparator) {
  const std::string archive = write_archive(
      "find.zek", {stored_file("A\\ONE.TXT", to_bytes("1")), stored_file("a\\two.txt", to_bytes("2")),
                   stored_file("a\\three.txt", to_bytes("3"))});
  Archive archive_a(archive);
  const Entry* entry = archive_a.find("a/two.txt");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(read_rest(archive_a, 10), to_bytes("2"));
  entry = archive_a.find("a\\three.txt");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->path, "a/three.txt");
  EXPECT_EQ(archive_a.find("a/one.txt"), nullptr) << "find only moves forward";

  Archive archive_b(archive);
  EXPECT_NE(archive_b.find("a/one.txt"), nullptr);
}

class ExtractOptionsTest : public LibraryTest {};

// Without overwrite, what is there stays and the entry is told as refused;
// with it, the file is made anew.
TEST_F(ExtractOptionsTest, ExistingFilesAreReplacedOnlyWhenAsked) {
  const std::string archive = write_archive(
      "over.zek", {stored_file("keep.txt", to_bytes("new")), stored_file("fresh.txt", to_bytes("f"))});
  fs::create_directories(path("out"));
  write("out/keep.txt", to_bytes("old"));

  ExtractOptions options;
  options.destination = path("out");
  options.overwrite = false;
  std::vector<std::pair<std::string, FileOutcome>> told;
  options.on_file = [&told](const Entry& entry, const std::string&, FileOutcome outcome) {
    told.emplace_back(entry.path, outcome);
  };
  ExtractSummary summary = extract(archive, options);
  EXPECT_EQ(summary.errors, 1);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], std::make_pair(std::string("keep.txt"), FileOutcome::exists));
  EXPECT_EQ(told[1], std::make_pair(std::string("fresh.txt"), FileOutcome::ok));
  EXPECT_EQ(read_file(path("out/keep.txt")), to_bytes("old"));

  options.overwrite = true;
  summary = extract(archive, options);
  EXPECT_EQ(summary.errors, 0);
  EXPECT_EQ(read_file(path("out/keep.txt")), to_bytes("new"));
}

// A file whose check fails is removed when damaged files are not kept, in
// a plain and in a solid archive; the sound ones stay either way.
TEST_F(ExtractOptionsTest, DamagedFilesAreRemovedUnlessKept) {
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "plain");
    PackerState packer;
    builder::FileEntry bad = packed_file("bad.txt", sample_content(5000, 1), packer, false);
    bad.file_crc ^= 1;
    builder::FileEntry good = packed_file("good.txt", sample_content(3000, 2), packer, solid);
    const std::string archive = write_archive("damaged.zek", {bad, good}, solid ? MAIN_FLAG_SOLID : 0);
    for (const bool keep : {false, true}) {
      fs::remove_all(path("out"));
      ExtractOptions options;
      options.destination = path("out");
      options.keep_damaged = keep;
      EXPECT_EQ(extract(archive, options).errors, 1);
      EXPECT_EQ(fs::exists(path("out/bad.txt")), keep);
      EXPECT_EQ(read_file(path("out/good.txt")), sample_content(3000, 2));
    }
  }
}

// `select` sees each entry as list() shows it and decides alone; a solid
// archive still unpacks what it passes over, for the sake of what follows.
TEST_F(ExtractOptionsTest, SelectDecidesWhatIsTaken) {
  for (const bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "plain");
    PackerState packer;
    const std::string archive =
        write_archive("select.zek",
                      {packed_file("DOCS\\A.TXT", sample_content(4000, 1), packer, false),
                       packed_file("src\\b.c", sample_content(4000, 2), packer, solid),
                       packed_file("docs\\deep\\c.txt", sample_content(4000, 3), packer, solid)},
                      solid ? MAIN_FLAG_SOLID : 0);
    fs::remove_all(path("out"));
    ExtractOptions options;
    options.destination = path("out");
    options.select = [](const Entry& entry) { return match_pattern("docs/*.txt", entry.path); };
    const ExtractSummary summary = extract(archive, options);
    EXPECT_EQ(summary.files, 2);
    EXPECT_EQ(summary.errors, 0);
    EXPECT_TRUE(fs::exists(path("out/docs/a.txt")));
    EXPECT_FALSE(fs::exists(path("out/src")));
    EXPECT_EQ(read_file(path("out/docs/deep/c.txt")), sample_content(4000, 3));
  }
}

}  // namespace
}  // namespace dezek::library_test
