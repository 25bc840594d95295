// Storing or compressing each file, and the solid stream across files that
// are stored: the entries made must read back through the decoder as a
// reader runs it.
#include "zekpack/entry_maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_tree.h"
#include "zekpack/volume_writer.h"

namespace dezek::test {
namespace {

using zekpack::EntryMaker;
using zekpack::EntryPolicy;
using zekpack::PlannedEntry;

PlannedEntry planned_file(const std::string& name) {
  PlannedEntry planned;
  planned.name = name;
  planned.file_time = 0x5B901234;
  planned.host_os = 3;
  planned.attributes = 0100640;
  return planned;
}

// Makes the entries of `files` in order and reads them back as one archive.
ReadArchive make_and_read(const EntryPolicy& policy, const std::vector<std::pair<std::string, Bytes>>& files,
                          std::vector<zekpack::Entry>* made = nullptr) {
  EntryMaker maker(policy);
  Bytes archive;
  zekpack::VolumeWriter writer(policy.solid ? MAIN_FLAG_SOLID : 0, 0, 64,
                               [&](std::size_t, std::span<const uint8_t> bytes) {
                                 archive.insert(archive.end(), bytes.begin(), bytes.end());
                               });
  for (const auto& [name, content] : files) {
    zekpack::Entry entry = maker.make(planned_file(name), content);
    if (made != nullptr) made->push_back(entry);
    writer.add(std::move(entry));
  }
  writer.finish();
  return read_archive("mem.zek", [&](const std::string&) { return archive; });
}

TEST(EntryMaker, StoresWhatCompressionDoesNotShrink) {
  std::vector<zekpack::Entry> made;
  const ReadArchive archive = make_and_read(
      {}, {{"text", prose(20000, 1)}, {"noise", noise(20000, 2)}, {"empty", {}}, {"one", {'x'}}}, &made);
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0].method, zekpack::METHOD_PACKED);
  EXPECT_LT(made[0].packed.size(), 20000u / 3);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(made[i].method, METHOD_STORED) << made[i].name;
  for (const zekpack::Entry& entry : made) {
    EXPECT_EQ(entry.unpack_version, UNPACK_VERSION);
    EXPECT_EQ(entry.file_time, 0x5B901234u);
    EXPECT_EQ(entry.host_os, 3);
    EXPECT_EQ(entry.attributes, 0100640u);
  }
  EXPECT_EQ(archive.entries.size(), 4u);
}

// Large files are tried in samples first; one sample that shrinks is
// enough to compress the whole file.
TEST(EntryMaker, LargeFilesThatDoNotShrinkAreStoredAndOthersCompressed) {
  Bytes half_noise = noise(200000, 8);
  const Bytes text = prose(200000, 9);
  half_noise.insert(half_noise.end(), text.begin(), text.end());
  std::vector<zekpack::Entry> made;
  make_and_read({}, {{"noise", noise(400000, 10)}, {"half noise", half_noise}}, &made);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].method, METHOD_STORED);
  EXPECT_EQ(made[1].method, zekpack::METHOD_PACKED);
  EXPECT_LT(made[1].packed.size(), 300000u);
}

TEST(EntryMaker, StoreOnlyStoresEverything) {
  EntryPolicy policy;
  policy.store_only = true;
  std::vector<zekpack::Entry> made;
  make_and_read(policy, {{"text", prose(20000, 1)}, {"zeros", Bytes(5000, 0)}}, &made);
  for (const zekpack::Entry& entry : made) EXPECT_EQ(entry.method, METHOD_STORED) << entry.name;
}

TEST(EntryMaker, FolderEntries) {
  PlannedEntry planned;
  planned.name = "docs";
  planned.directory = true;
  planned.attributes = ATTR_DIRECTORY;
  planned.file_time = 77;
  EntryMaker maker({});
  const zekpack::Entry entry = maker.make(planned, {});
  EXPECT_EQ(entry.name, "docs");
  EXPECT_EQ(entry.attributes, ATTR_DIRECTORY);
  EXPECT_EQ(entry.host_os, 0);
  EXPECT_EQ(entry.file_time, 77u);
  EXPECT_TRUE(entry.packed.empty());
}

// A solid stream in which a reader decodes every compressed file on the
// state the one before left: noise first (compressed, since the first file
// a reader decodes starts the stream), stored files in between that must
// not change the model, an empty file, and a repeat that compresses to
// almost nothing because the stream runs on.
TEST(EntryMaker, SolidStreamRunsOnAcrossStoredAndEmptyFiles) {
  EntryPolicy policy;
  policy.solid = true;
  const Bytes text = prose(30000, 3);
  std::vector<zekpack::Entry> made;
  const ReadArchive archive = make_and_read(policy,
                                            {{"noise first", noise(3000, 4)},
                                             {"text", text},
                                             {"noise", noise(3000, 5)},
                                             {"empty", {}},
                                             {"one", {'y'}},
                                             {"text again", text}},
                                            &made);
  ASSERT_EQ(made.size(), 6u);
  const uint8_t expected_methods[] = {zekpack::METHOD_PACKED, zekpack::METHOD_PACKED, METHOD_STORED,
                                      zekpack::METHOD_PACKED, METHOD_STORED,          zekpack::METHOD_PACKED};
  for (std::size_t i = 0; i < made.size(); ++i)
    EXPECT_EQ(made[i].method, expected_methods[i]) << made[i].name;
  EXPECT_GT(made[0].packed.size(), 3000u);
  EXPECT_TRUE(made[3].packed.empty());
  EXPECT_LT(made[5].packed.size() * 50, made[1].packed.size());
  ASSERT_EQ(archive.entries.size(), 6u);
  EXPECT_EQ(archive.entries[5].content, text);
}

// An empty file can start the stream as well: the reader runs the decoder
// on it, which starts afresh, and files after it may then be stored.
TEST(EntryMaker, SolidStreamStartedByAnEmptyFile) {
  EntryPolicy policy;
  policy.solid = true;
  std::vector<zekpack::Entry> made;
  const ReadArchive archive =
      make_and_read(policy, {{"empty", {}}, {"noise", noise(3000, 6)}, {"text", prose(9000, 7)}}, &made);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].method, zekpack::METHOD_PACKED);
  EXPECT_EQ(made[1].method, METHOD_STORED);
  EXPECT_EQ(made[2].method, zekpack::METHOD_PACKED);
  EXPECT_EQ(archive.entries.size(), 3u);
}

}  // namespace
}  // namespace dezek::test
