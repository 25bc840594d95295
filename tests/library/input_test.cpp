// Archives read from memory, from a descriptor and through the caller's
// streams give what the same archive read from its path gives: the same
// entries, the same bytes, the same extraction.  And failures name the
// volume and the system's reason.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "archive/format.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::packed_file;
using builder::split_pieces;
using builder::stored_file;
using builder::to_bytes;

// Volumes held in memory, served by name.
class BufferStream final : public Stream {
 public:
  // `bytes` is kept by reference, so it must outlive the stream. A negative `fail_after` means
  // that no read fails.
  explicit BufferStream(const Bytes& bytes, bool sized = true, long fail_after = -1)
      : bytes_(bytes), sized_(sized), fail_after_(fail_after) {}
  long read(void* buffer, std::size_t size) override {
    // The limit is held against where a read starts, not where it ends: with a limit of 300, a
    // read of 1000 bytes from 0 is served, and the next one fails.
    if (fail_after_ >= 0 && static_cast<long>(at_) >= fail_after_) {
      // The reader has to pick the reason up from errno; the failing-stream case below expects EIO
      // back from system_error().
      errno = EIO;
      return -1;
    }
    // The inner min keeps the unsigned difference from wrapping when a seek went past the end: at
    // 120 of 100 bytes it is 0, not a huge number.
    const std::size_t n = std::min(size, bytes_.size() - std::min(at_, bytes_.size()));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, static_cast<uint8_t*>(buffer));
    at_ += n;
    return static_cast<long>(n);
  }
  bool seek(std::int64_t position) override {
    at_ = static_cast<std::size_t>(position);
    return true;
  }
  // -1 says that the size is not known.
  std::int64_t size() override { return sized_ ? static_cast<std::int64_t>(bytes_.size()) : -1; }

 private:
  const Bytes& bytes_;
  bool sized_;
  long fail_after_;
  std::size_t at_ = 0;
};

// The three vectors run in step: index i in each is the i-th entry met.
struct Read {
  std::vector<std::string> names;
  std::vector<Bytes> contents;
  std::vector<bool> ok;
};

Read read_all(const Input& input) {
  Read read;
  Archive archive(input);
  while (const Entry* entry = archive.next()) {
    read.names.push_back(entry->path);
    // The data has to be read to its end before data_ok() is asked, since it is false while
    // nothing has been read.
    read.contents.push_back(read_rest(archive, 4000));
    read.ok.push_back(archive.data_ok());
  }
  return read;
}

class InputTest : public LibraryTest {
 protected:
  // One volume: a stored file, a packed one, a packed one in a folder.
  void SetUp() override {
    // The base makes the folder that write_archive writes into, so it goes first.
    LibraryTest::SetUp();
    PackerState packer;
    single_path_ = write_archive("one.zek", {stored_file("plain.txt", to_bytes("plain text\n")),
                                             packed_file("packed.txt", sample_content(70000, 1), packer, false),
                                             packed_file("dir\\deep.txt", sample_content(3000, 2), packer, false)});
    // The same bytes as on disk, so what memory and streams give can be held against what the path
    // gives.
    single_ = read_file(single_path_);
  }
  std::string single_path_;
  Bytes single_;
};

TEST_F(InputTest, EveryKindOfInputReadsAsThePathDoes) {
  const Read expected = read_all(single_path_);
  // Checked against literal names first, or two readings wrong in the same way would agree. The
  // stored backslash comes out as '/'.
  ASSERT_EQ(expected.names, (std::vector<std::string>{"plain.txt", "packed.txt", "dir/deep.txt"}));
  const int fd = ::open(single_path_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The descriptor is read from its start wherever its offset stood.
  ASSERT_EQ(::lseek(fd, 17, SEEK_SET), 17);

  // Each Input serves three times below, for reading, listing and extracting, so the openers make
  // a new stream at position 0 on every call.
  const struct {
    const char* what;
    Input input;
  } cases[] = {
      {"memory", Input::memory(single_.data(), single_.size(), "one.zek")},
      {"descriptor", Input::descriptor(fd)},
      {"streams", Input::streams("one.zek",
                                 [this](const std::string& name) -> std::unique_ptr<Stream> {
                                   if (name != "one.zek") return nullptr;
                                   return std::make_unique<BufferStream>(single_);
                                 })},
      {"streams of no size", Input::streams("one.zek", [this](const std::string&) -> std::unique_ptr<Stream> {
         // With size() at -1 the archive must read the same without being told where it ends.
         return std::make_unique<BufferStream>(single_, false);
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read got = read_all(c.input);
    EXPECT_EQ(got.names, expected.names);
    EXPECT_EQ(got.contents, expected.contents);
    EXPECT_EQ(got.ok, expected.ok);

    const Listing listing = list(c.input);
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[2].path, "dir/deep.txt");

    // A folder for each input, so files from an earlier case cannot satisfy the checks of a later
    // one.
    const fs::path out = dir_ / (std::string("out-") + c.what);
    ExtractOptions options;
    options.destination = out.string();
    const ExtractSummary summary = extract(c.input, options);
    EXPECT_EQ(summary.files, 3);
    EXPECT_EQ(summary.errors, 0);
    EXPECT_EQ(read_file(out / "dir" / "deep.txt"), expected.contents[2]);
  }
  // Still open and the caller's.
  EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  ::close(fd);
}

// A chain whose volumes the caller serves: the split file is followed across
// them, and a volume the opener does not have is asked for as on disk.
TEST_F(InputTest, StreamsFollowAChainOfVolumes) {
  const Bytes content = sample_content(90000, 3);
  PackerState packer;
  // The cuts count packed bytes: 500 in the first volume, 20000 in the second and the rest in the
  // third.
  const std::vector<builder::FileEntry> pieces =
      split_pieces(packed_file("whole.bin", content, packer, false), {500, 20000});
  std::map<std::string, Bytes> volumes;
  const auto volume = [&](const std::vector<builder::FileEntry>& files) {
    builder::ArchiveBuilder archive;
    archive.marker().main_header({.flags = MAIN_FLAG_VOLUME});
    for (const auto& file : files) archive.file(file);
    return archive.bytes;
  };
  volumes["set.zek"] = volume({stored_file("first.txt", to_bytes("first")), pieces[0]});
  volumes["set.z00"] = volume({pieces[1]});
  volumes["set.z01"] = volume({pieces[2], stored_file("last.txt", to_bytes("last"))});
  // The map is captured by reference, so erasing a volume below changes what this same opener
  // serves. Its streams refer to the map's bytes, which must stay there while a stream is open.
  const StreamOpener opener = [&volumes](const std::string& name) -> std::unique_ptr<Stream> {
    const auto found = volumes.find(name);
    return found == volumes.end() ? nullptr : std::make_unique<BufferStream>(found->second);
  };

  const Read read = read_all(Input::streams("set.zek", opener));
  // whole.bin is named once, though each of the three volumes has a header for a piece of it.
  EXPECT_EQ(read.names, (std::vector<std::string>{"first.txt", "whole.bin", "last.txt"}));
  ASSERT_EQ(read.contents.size(), 3u);
  EXPECT_EQ(read.contents[1], content);
  EXPECT_EQ(read.ok, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(list(Input::streams("set.zek", opener)).volumes.size(), 3u);

  // The archives read above are gone by now, so no stream still refers to the bytes erased here.
  volumes.erase("set.z00");
  std::vector<std::string> asked;
  OpenOptions options;
  options.on_volume_needed = [&asked](const std::string& name) {
    asked.push_back(name);
    return false;
  };
  Archive archive(Input::streams("set.zek", opener), options);
  // Both headers, first.txt and the first piece of whole.bin, are in set.zek. The missing volume
  // is needed once the 500 packed bytes there are used up, which is in read_rest.
  ASSERT_NE(archive.next(), nullptr);
  ASSERT_NE(archive.next(), nullptr);
  EXPECT_EQ(error_of([&] { read_rest(archive, 4096); }), ErrorCode::volume_declined);
  // Asked once, and by the bare name the opener knows, with no folder before it.
  EXPECT_EQ(asked, std::vector<std::string>{"set.z00"});
}

// Memory that holds junk before the archive, read tolerantly: the search
// for the archive needs the size an in-memory stream tells.
TEST_F(InputTest, MemoryIsSearchedForTheArchiveLikeAFile) {
  // 10 bytes in the first line and 7 in the second: the 17 that the damage report must give as its
  // length.
  Bytes shifted = to_bytes("#!/bin/sh\nexit 0\n");
  shifted.insert(shifted.end(), single_.begin(), single_.end());
  OpenOptions options;
  options.tolerate_damage = true;
  std::vector<Damage> seen;
  options.on_damage = [&seen](const Damage& damage) { seen.push_back(damage); };
  // No name is given here, so the report falls back on "(memory)".
  Archive archive(Input::memory(shifted.data(), shifted.size()), options);
  int entries = 0;
  while (archive.next() != nullptr) {
    read_rest(archive, 8192);
    EXPECT_TRUE(archive.data_ok());
    ++entries;
  }
  EXPECT_EQ(entries, 3);
  // The junk is one report, and the sound archive after it adds none.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, DamageKind::data_before_archive);
  EXPECT_EQ(seen[0].volume_name, "(memory)");
  EXPECT_EQ(seen[0].length, 17);
}

// Failures say where and why: the volume, and the system's reason when the
// system failed.
TEST_F(InputTest, ErrorsNameTheVolumeAndTheReason) {
  const std::string missing = path("missing.zek");
  try {
    Archive archive(missing);
    ADD_FAILURE() << "opened";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::open_failed);
    EXPECT_EQ(error.volume(), missing);
    EXPECT_EQ(error.system_error(), ENOENT);
    // Three parts: what failed, the volume, and the system's text for ENOENT.
    EXPECT_EQ(std::string(error.what()), "the archive cannot be opened: " + missing + ": No such file or directory");
  }

  const Bytes junk = to_bytes("not an archive at all, just text");
  try {
    list(Input::memory(junk.data(), junk.size(), "junk.bin"));
    ADD_FAILURE() << "listed";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::not_an_archive);
    // No system call failed, so there is no reason to give and the message ends at the name.
    EXPECT_EQ(error.system_error(), 0);
    EXPECT_EQ(std::string(error.what()), "not a Zek archive: junk.bin");
  }

  // A stream that fails part way, and one whose opener throws.
  const Input failing = Input::streams("one.zek", [this](const std::string&) -> std::unique_ptr<Stream> {
    // Reads that start before byte 300 succeed. read_all opens and reads within the try, so the
    // error is caught at whichever step meets the limit.
    return std::make_unique<BufferStream>(single_, true, 300);
  });
  try {
    read_all(failing);
    ADD_FAILURE() << "read";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::read_failed);
    EXPECT_EQ(error.volume(), "one.zek");
    EXPECT_EQ(error.system_error(), EIO);
  }
  const Input throwing = Input::streams("one.zek", [](const std::string&) -> std::unique_ptr<Stream> {
    // Not a dezek::Error, and error_of catches nothing else: the library has to turn it into
    // open_failed itself.
    throw std::runtime_error("no network");
  });
  EXPECT_EQ(error_of([&] { Archive archive(throwing); }), ErrorCode::open_failed);
  EXPECT_EQ(error_of([&] { Archive archive(Input::descriptor(-1)); }), ErrorCode::open_failed);
}

}  // namespace
}  // namespace dezek::library_test
