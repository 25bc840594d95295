// dezek::extract on several threads against one: the same on_file and
// on_damage calls in the same order, the same summary or failure, and the
// same files on disk, over archives where the order of things matters.
#include <map>
#include <sstream>

#include "archive/format.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::directory_entry;
using builder::packed_file;
using builder::stored_file;
using builder::to_bytes;

class ParallelExtractTest : public LibraryTest {
 protected:
  // One run's account, as text: every callback in order, then how the run
  // ended, then every file below the destination with its content's size
  // and a hash of it.
  std::string account(const std::string& archive, unsigned threads, bool tolerant, bool test_only) {
    const fs::path out = dir_ / ("out" + std::to_string(threads));
    fs::remove_all(out);
    std::ostringstream told;
    ExtractOptions options;
    options.destination = out.string();
    options.threads = threads;
    options.tolerate_damage = tolerant;
    options.test_only = test_only;
    options.on_file = [&told](const Entry& entry, const std::string& path, FileOutcome outcome) {
      told << "file " << entry.name << " -> " << fs::path(path).filename().string() << ' '
           << static_cast<int>(outcome) << '\n';
    };
    options.on_damage = [&told](const Damage& damage) {
      told << "damage " << static_cast<int>(damage.kind) << " at " << damage.offset << '+' << damage.length
           << ' ' << damage.lost_path << '\n';
    };
    try {
      const ExtractSummary s = extract(archive, options);
      told << "summary " << s.files << ' ' << s.errors << ' ' << s.broken_headers << ' ' << s.lost << ' '
           << s.damage << '\n';
    } catch (const Error& error) {
      told << "failed " << static_cast<int>(error.code()) << '\n';
    }
    if (fs::exists(out)) {
      std::map<std::string, std::string> files;
      for (const auto& item : fs::recursive_directory_iterator(out)) {
        if (!item.is_regular_file()) continue;
        const Bytes content = read_file(item.path());
        files[fs::relative(item.path(), out).string()] =
            std::to_string(content.size()) + " " +
            std::to_string(std::hash<std::string>{}(std::string(content.begin(), content.end())));
      }
      for (const auto& [name, what] : files) told << name << ' ' << what << '\n';
    }
    return told.str();
  }

  // Many small files in folders, stored and packed, with one of each kind
  // of trouble among them: a CRC that does not match, an unknown version,
  // an encrypted file, a file too large to be unpacked in memory, and
  // files whose packed data is cut short.
  std::vector<builder::FileEntry> many_files() {
    PackerState packer;
    std::vector<builder::FileEntry> files;
    for (int i = 0; i < 150; ++i) {
      const std::string folder = "f" + std::to_string(i / 30);
      if (i % 30 == 0) files.push_back(directory_entry(folder));
      const Bytes content = sample_content(static_cast<std::size_t>(200 + i * 97), static_cast<uint32_t>(i));
      const std::string name = folder + "\\n" + std::to_string(i) + ".txt";
      files.push_back(i % 4 == 0 ? stored_file(name, content) : packed_file(name, content, packer, false));
      if (i == 40) files.back().file_crc ^= 1;
      if (i == 60) files.back().unpack_version = 20;
      if (i == 80) files.back().flags |= FILE_FLAG_ENCRYPTED;
      if (i == 100) files.push_back(packed_file("large.bin", sample_content(1300000, 9), packer, false));
      // Packed data cut short (the header agrees): the decoder's last token
      // reads on past the data, into whatever the buffer it was read into
      // held before.
      if (i == 103 || i == 110 || i == 117 || i == 122 || i == 131) {
        builder::FileEntry& cut = files.back();
        cut.packed.resize(cut.packed.size() * 2 / 3);
      }
    }
    return files;
  }

  void expect_same(const std::string& archive, bool tolerant) {
    for (const bool test_only : {false, true}) {
      SCOPED_TRACE(test_only ? "testing" : "extracting");
      const std::string one = account(archive, 1, tolerant, test_only);
      EXPECT_EQ(account(archive, 4, tolerant, test_only), one);
      EXPECT_EQ(account(archive, 2, tolerant, test_only), one);
    }
  }
};

TEST_F(ParallelExtractTest, ManyFilesComeOutAsOnOneThread) {
  expect_same(write_archive("many.zek", many_files()), false);
}

// Read tolerantly, a damaged file decides where the walk goes on: a sound
// header inside what it claimed is taken up when its data lost bytes,
// which the walk ahead must not have passed over.  Here one file's data
// lost five bytes; a stored file holds a whole archive (its header is
// sound) and fails its check, and the archive inside is never taken for
// the outer one's; another file's data is damaged, and the archive is cut
// short inside its last file.
TEST_F(ParallelExtractTest, DamageReadTolerantlyComesOutAsOnOneThread) {
  std::vector<builder::FileEntry> files = many_files();
  builder::ArchiveBuilder inner;
  inner.marker().main_header({});
  inner.file(stored_file("inner.txt", to_bytes("inside another file")));
  builder::FileEntry holder = stored_file("holder.zek", inner.bytes);
  holder.file_crc ^= 1;
  files.insert(files.begin() + 20, holder);
  files[70].packed[files[70].packed.size() / 2] ^= 0x5A;
  std::size_t shortened = 90;
  while (files[shortened].packed.empty() || files[shortened + 1].packed.empty()) ++shortened;
  files[shortened].packed_size = static_cast<uint32_t>(files[shortened].packed.size());
  files[shortened].packed.resize(files[shortened].packed.size() - 5);
  const std::string drawn_in = files[shortened + 1].name;
  builder::ArchiveBuilder archive;
  archive.marker().main_header({});
  for (const auto& file : files) archive.file(file);
  Bytes bytes = archive.bytes;
  const std::string whole = write("whole.zek", bytes);
  bytes.resize(bytes.size() - 300);
  const std::string cut = write("cut.zek", bytes);
  {
    SCOPED_TRACE("whole");
    expect_same(whole, true);
    expect_same(whole, false);
  }
  {
    SCOPED_TRACE("cut short");
    expect_same(cut, true);
    expect_same(cut, false);
  }
  // The header drawn inside a claim was taken up: the walk went where one
  // thread goes.  The archive stored in a file gave no entry.
  const std::string tested = account(whole, 4, true, true);
  EXPECT_NE(tested.find("file " + drawn_in + " "), std::string::npos) << tested;
  EXPECT_EQ(tested.find("file inner.txt"), std::string::npos) << tested;
}

}  // namespace
}  // namespace dezek::library_test
