// The C interface's inputs: a path, memory, a descriptor and the caller's
// C stream functions give the same entries and bytes; a chain of volumes
// is served through the opener; failures name the volume and the system's
// reason, and callbacks that fail end the call with an error, never more.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <thread>

#include "archive/format.h"
#include "dezek/dezek.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::packed_file;
using builder::split_pieces;
using builder::stored_file;
using builder::to_bytes;

// Volumes held in memory, served by name through dezek_stream, with a
// count of the streams opened and closed and ways to fail.
struct Served {
  std::map<std::string, Bytes> volumes;
  bool sized = true;
  long fail_after = -1;  // a read at or past this offset fails with `error`
  int error = EIO;
  int open_error = 0;           // the opener refuses every volume with this errno
  bool leave_out_read = false;  // the opener fills in no read function
  bool overclaim = false;       // reads claim a byte more than was asked for
  std::vector<std::string> asked;
  int opened = 0;
  int closed = 0;
};

struct Cursor {
  Served* served;
  const Bytes* bytes;
  std::size_t at = 0;
};

long cursor_read(void* user, void* buffer, size_t size) {
  Cursor& cursor = *static_cast<Cursor*>(user);
  if (cursor.served->fail_after >= 0 && static_cast<long>(cursor.at) >= cursor.served->fail_after) {
    errno = cursor.served->error;
    return -1;
  }
  const std::size_t n = std::min(size, cursor.bytes->size() - std::min(cursor.at, cursor.bytes->size()));
  std::copy_n(cursor.bytes->begin() + static_cast<std::ptrdiff_t>(cursor.at), n,
              static_cast<uint8_t*>(buffer));
  cursor.at += n;
  return static_cast<long>(cursor.served->overclaim ? size + 1 : n);
}

int cursor_seek(void* user, int64_t position) {
  if (position < 0) return -1;
  static_cast<Cursor*>(user)->at = static_cast<std::size_t>(position);
  return 0;
}

int64_t cursor_size(void* user) { return static_cast<int64_t>(static_cast<Cursor*>(user)->bytes->size()); }

void cursor_close(void* user) {
  Cursor* cursor = static_cast<Cursor*>(user);
  ++cursor->served->closed;
  delete cursor;
}

int serve(void* user, const char* volume, dezek_stream* stream) {
  Served& served = *static_cast<Served*>(user);
  served.asked.emplace_back(volume);
  if (served.open_error != 0) {
    errno = served.open_error;
    return -1;
  }
  const auto found = served.volumes.find(volume);
  if (found == served.volumes.end()) return -1;
  ++served.opened;
  stream->user = new Cursor{&served, &found->second};
  stream->read = served.leave_out_read ? nullptr : cursor_read;
  stream->seek = cursor_seek;
  stream->size = served.sized ? cursor_size : nullptr;
  stream->close = cursor_close;
  return 0;
}

// What reading an archive entry by entry gave.
struct Read {
  std::vector<std::string> paths;
  std::vector<Bytes> contents;
  std::vector<int> ok;
  std::vector<uint64_t> packed;
};

// Reads every entry of `input` through the C interface; the code of the
// first failure, or DEZEK_OK.
int read_all(const dezek_input* input, Read& read, const dezek_open_options* options = nullptr) {
  dezek_archive* archive = nullptr;
  if (const int opened = dezek_open_input(input, options, &archive); opened != DEZEK_OK) return opened;
  dezek_entry entry{};
  int next = 0;
  while ((next = dezek_next(archive, &entry)) == 1) {
    Bytes content;
    uint8_t buffer[3000];
    long n = 0;
    while ((n = dezek_read(archive, buffer, sizeof buffer)) > 0)
      content.insert(content.end(), buffer, buffer + n);
    if (n < 0) {
      dezek_close(archive);
      return static_cast<int>(n);
    }
    dezek_entry_info info{};
    info.struct_size = sizeof info;
    EXPECT_EQ(dezek_entry_details(archive, &info), DEZEK_OK);
    read.paths.emplace_back(info.path);
    read.contents.push_back(content);
    read.ok.push_back(dezek_data_ok(archive));
    read.packed.push_back(info.packed_size);
  }
  dezek_close(archive);
  return next;
}

class CInputTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    PackerState packer;
    single_path_ =
        write_archive("one.zek", {stored_file("plain.txt", to_bytes("plain text\n")),
                                  packed_file("packed.txt", sample_content(70000, 1), packer, false),
                                  packed_file("dir\\deep.txt", sample_content(3000, 2), packer, false)});
    single_ = read_file(single_path_);
    served_.volumes["one.zek"] = single_;
  }

  // A chain of three volumes, a file split over all of them.
  void serve_chain() {
    chained_ = sample_content(90000, 3);
    PackerState packer;
    const std::vector<builder::FileEntry> pieces =
        split_pieces(packed_file("whole.bin", chained_, packer, false), {500, 20000});
    const auto volume = [](const std::vector<builder::FileEntry>& files) {
      builder::ArchiveBuilder archive;
      archive.marker().main_header({.flags = MAIN_FLAG_VOLUME});
      for (const auto& file : files) archive.file(file);
      return archive.bytes;
    };
    served_.volumes.clear();
    served_.volumes["set.zek"] = volume({stored_file("first.txt", to_bytes("first")), pieces[0]});
    served_.volumes["set.z00"] = volume({pieces[1]});
    served_.volumes["set.z01"] = volume({pieces[2], stored_file("last.txt", to_bytes("last"))});
  }

  dezek_input* streams(const char* name) {
    dezek_input* input = nullptr;
    EXPECT_EQ(dezek_input_streams(name, serve, &served_, &input), DEZEK_OK);
    inputs_.push_back(input);
    return input;
  }

  void TearDown() override {
    for (dezek_input* input : inputs_) dezek_input_free(input);
    LibraryTest::TearDown();
  }

  std::string single_path_;
  Bytes single_, chained_;
  Served served_;
  std::vector<dezek_input*> inputs_;
};

TEST_F(CInputTest, EveryKindOfInputReadsAsThePathDoes) {
  dezek_input* by_path = nullptr;
  ASSERT_EQ(dezek_input_path(single_path_.c_str(), &by_path), DEZEK_OK);
  inputs_.push_back(by_path);
  Read expected;
  ASSERT_EQ(read_all(by_path, expected), 0);
  ASSERT_EQ(expected.paths, (std::vector<std::string>{"plain.txt", "packed.txt", "dir/deep.txt"}));
  EXPECT_EQ(expected.contents[0], to_bytes("plain text\n"));

  const int fd = ::open(single_path_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 17, SEEK_SET), 17);  // read from its start all the same
  dezek_input* memory = nullptr;
  dezek_input* descriptor = nullptr;
  ASSERT_EQ(dezek_input_memory(single_.data(), single_.size(), "one.zek", &memory), DEZEK_OK);
  ASSERT_EQ(dezek_input_descriptor(fd, nullptr, &descriptor), DEZEK_OK);
  inputs_.push_back(memory);
  inputs_.push_back(descriptor);
  dezek_input* unsized = streams("one.zek");

  const struct {
    const char* what;
    dezek_input* input;
    bool sized;
  } cases[] = {
      {"memory", memory, true},
      {"descriptor", descriptor, true},
      {"streams", streams("one.zek"), true},
      {"streams of no size", unsized, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    served_.sized = c.sized;
    Read got;
    ASSERT_EQ(read_all(c.input, got), 0) << dezek_last_error();
    EXPECT_EQ(got.paths, expected.paths);
    EXPECT_EQ(got.contents, expected.contents);
    EXPECT_EQ(got.ok, expected.ok);
    EXPECT_EQ(got.packed, expected.packed);

    dezek_listing* listing = nullptr;
    ASSERT_EQ(dezek_list(c.input, nullptr, &listing), DEZEK_OK);
    ASSERT_EQ(dezek_listing_count(listing), 3u);
    dezek_entry_info info{};
    info.struct_size = sizeof info;
    ASSERT_EQ(dezek_listing_entry(listing, 2, &info), DEZEK_OK);
    EXPECT_STREQ(info.path, "dir/deep.txt");
    EXPECT_EQ(dezek_listing_entry(listing, 3, &info), DEZEK_ERROR_ARGUMENT);
    dezek_listing_free(listing);

    const fs::path out = dir_ / (std::string("out-") + c.what);
    dezek_extract_options options{};
    options.struct_size = sizeof options;
    options.destination = out.c_str();
    dezek_extract_summary summary{};
    summary.struct_size = sizeof summary;
    ASSERT_EQ(dezek_extract_input(c.input, &options, &summary), DEZEK_OK);
    EXPECT_EQ(summary.files, 3);
    EXPECT_EQ(summary.errors, 0);
    EXPECT_EQ(read_file(out / "dir" / "deep.txt"), expected.contents[2]);
  }
  // Every stream opened was closed again; the descriptor is still the
  // caller's.
  EXPECT_GT(served_.opened, 0);
  EXPECT_EQ(served_.closed, served_.opened);
  EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  ::close(fd);
}

// The split file is followed across the volumes the opener serves; a
// volume it does not have is asked for through volume_needed, which can
// bring it and have it tried again, or decline.
TEST_F(CInputTest, TheOpenerServesAChainOfVolumes) {
  serve_chain();
  dezek_input* input = streams("set.zek");
  Read read;
  ASSERT_EQ(read_all(input, read), 0) << dezek_last_error();
  EXPECT_EQ(read.paths, (std::vector<std::string>{"first.txt", "whole.bin", "last.txt"}));
  ASSERT_EQ(read.contents.size(), 3u);
  EXPECT_EQ(read.contents[1], chained_);
  EXPECT_EQ(read.ok, (std::vector<int>{1, 1, 1}));
  // The split file's packed size takes in every piece, past 32 bits' worth
  // of room in dezek_entry.
  const uint64_t pieces = served_.volumes["set.zek"].size() + served_.volumes["set.z00"].size();
  EXPECT_GT(read.packed[1], 500u);
  EXPECT_LT(read.packed[1], pieces + served_.volumes["set.z01"].size());

  dezek_listing* listing = nullptr;
  ASSERT_EQ(dezek_list(input, nullptr, &listing), DEZEK_OK);
  ASSERT_EQ(dezek_listing_volume_count(listing), 3u);
  int64_t size = 0;
  EXPECT_STREQ(dezek_listing_volume(listing, 1, &size), "set.z00");
  EXPECT_EQ(size, static_cast<int64_t>(served_.volumes["set.z00"].size()));
  EXPECT_EQ(dezek_listing_volume(listing, 3, &size), nullptr);
  EXPECT_EQ(dezek_listing_stopped(listing), DEZEK_OK);
  dezek_listing_free(listing);
  EXPECT_EQ(served_.closed, served_.opened);

  // The middle volume is missing: declined, the call ends with that; or
  // put in place by the callback and tried again.
  const Bytes middle = served_.volumes["set.z00"];
  served_.volumes.erase("set.z00");
  struct Asked {
    Served* served;
    const Bytes* middle;
    bool bring;
    std::vector<std::string> names;
  };
  for (const bool bring : {false, true}) {
    SCOPED_TRACE(bring ? "brought" : "declined");
    Asked asked{&served_, &middle, bring, {}};
    dezek_open_options options{};
    options.struct_size = sizeof options;
    options.user = &asked;
    options.volume_needed = [](void* user, const char* volume) {
      Asked& a = *static_cast<Asked*>(user);
      a.names.emplace_back(volume);
      if (a.bring) a.served->volumes[volume] = *a.middle;
      return a.bring ? 1 : 0;
    };
    Read partial;
    const int result = read_all(input, partial, &options);
    EXPECT_EQ(asked.names, std::vector<std::string>{"set.z00"});
    if (bring) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(partial.ok, (std::vector<int>{1, 1, 1}));
    } else {
      EXPECT_EQ(result, DEZEK_ERROR_VOLUME_DECLINED);
      EXPECT_EQ(std::string(dezek_last_error()).find("the next volume is missing"), 0u) << dezek_last_error();
    }
    served_.volumes.erase("set.z00");
  }
  EXPECT_EQ(served_.closed, served_.opened);
}

// Failures say where and why, the caller's own errno included, and the
// last error is the calling thread's own.
TEST_F(CInputTest, FailuresNameTheVolumeAndTheSystemReason) {
  const std::string missing = path("missing.zek");
  const Bytes junk = to_bytes("not an archive at all, just text");
  const struct {
    const char* what;
    std::function<int(dezek_input**)> make;
    std::function<void(Served&)> arrange;
    int code;
    std::string volume;
    int system_error;
    std::string text;
  } cases[] = {
      {"a missing path",
       [&](dezek_input** in) { return dezek_input_path(missing.c_str(), in); },
       {},
       DEZEK_ERROR_OPEN,
       missing,
       ENOENT,
       "the archive cannot be opened: " + missing + ": No such file or directory"},
      {"memory that is no archive",
       [&](dezek_input** in) { return dezek_input_memory(junk.data(), junk.size(), "junk.bin", in); },
       {},
       DEZEK_ERROR_NOT_AN_ARCHIVE,
       "junk.bin",
       0,
       "not a Zek archive: junk.bin"},
      {"a closed descriptor",
       [](dezek_input** in) { return dezek_input_descriptor(-1, "fd.zek", in); },
       {},
       DEZEK_ERROR_OPEN,
       "fd.zek",
       EBADF,
       "the archive cannot be opened: fd.zek: Bad file descriptor"},
      {"a stream whose reads fail part way",
       [&](dezek_input** in) { return dezek_input_streams("one.zek", serve, &served_, in); },
       [](Served& s) {
         s.fail_after = 300;
         s.error = ECONNRESET;
       },
       DEZEK_ERROR_READ, "one.zek", ECONNRESET,
       "reading the archive failed: one.zek: Connection reset by peer"},
      {"a stream that claims more than was asked for",
       [&](dezek_input** in) { return dezek_input_streams("one.zek", serve, &served_, in); },
       [](Served& s) { s.overclaim = true; }, DEZEK_ERROR_READ, "one.zek", EIO,
       "reading the archive failed: one.zek: Input/output error"},
      {"an opener that refuses",
       [&](dezek_input** in) { return dezek_input_streams("one.zek", serve, &served_, in); },
       [](Served& s) { s.open_error = EACCES; }, DEZEK_ERROR_OPEN, "one.zek", EACCES,
       "the archive cannot be opened: one.zek: Permission denied"},
      {"an opener that gives no read function",
       [&](dezek_input** in) { return dezek_input_streams("one.zek", serve, &served_, in); },
       [](Served& s) { s.leave_out_read = true; }, DEZEK_ERROR_OPEN, "one.zek", EINVAL,
       "the archive cannot be opened: one.zek: Invalid argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    served_ = Served{};
    served_.volumes["one.zek"] = single_;
    if (c.arrange) c.arrange(served_);
    dezek_input* input = nullptr;
    ASSERT_EQ(c.make(&input), DEZEK_OK);
    inputs_.push_back(input);
    Read read;
    EXPECT_EQ(read_all(input, read), c.code);
    EXPECT_EQ(dezek_last_error(), c.text);
    EXPECT_EQ(dezek_last_error_volume(), c.volume);
    EXPECT_EQ(dezek_last_system_error(), c.system_error);
    EXPECT_EQ(served_.closed, served_.opened);
  }

  // Another thread's failure leaves this thread's last error alone.
  std::string other;
  std::thread([&] {
    dezek_archive* archive = nullptr;
    EXPECT_EQ(dezek_open(path("elsewhere.zek").c_str(), &archive), DEZEK_ERROR_OPEN);
    other = dezek_last_error_volume();
  }).join();
  EXPECT_EQ(other, path("elsewhere.zek"));
  EXPECT_EQ(dezek_last_error_volume(), cases[std::size(cases) - 1].volume);
  EXPECT_EQ(dezek_last_system_error(), EINVAL);
}

}  // namespace
}  // namespace dezek::library_test
