#include "archive/walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/format.h"
#include "archive/headers.h"
#include "failure_of.h"
#include "platform/files.h"
#include "zekbuild/recipe.h"

namespace dezek {
namespace {

namespace fs = std::filesystem;

// What the walk tells its events, in order, and the answers it gets to the
// one question it asks.
struct WalkEvents : ArchiveEvents {
  std::vector<std::string> log;
  // Answers volume_needed; by default the run stops.
  std::function<bool(const std::string&)> answer;

  void main_header_broken() override { log.push_back("main header broken"); }
  void file_header_broken(const std::string& stored_name) override {
    log.push_back("file header broken " + stored_name);
  }
  bool volume_needed(const std::string& name) override {
    log.push_back("needed " + name);
    return answer && answer(name);
  }
  void volume_opened(const std::string& name) override { log.push_back("opened " + name); }
  void file_continues(const FileHeader& piece) override { log.push_back("continues " + piece.name); }
};

void write_set(const std::vector<std::string>& lines, const std::string& first) {
  for (const auto& out : builder::build_archive_set(lines, first)) {
    std::ofstream(out.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes.data()),
               static_cast<std::streamsize>(out.bytes.size()));
  }
}

// A stored file of 5000 bytes cut into pieces of 1000, 2500 and 1500 over
// three volumes, followed by one more file in the last volume.
class ArchiveWalkTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dezek-walk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    content_ = builder::build_archive_set({"file x fill=5000"}, "").front().bytes;
    content_.erase(content_.begin(), content_.end() - 5000);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write_volumes() {
    write_set({"archive flags=1", "file big.bin fill=5000 split=1000,2500", "volume " + dir_ + "/v.z00",
               "archive flags=1", "piece", "volume " + dir_ + "/v.z01", "archive flags=1", "piece",
               "file next.txt text=after"},
              dir_ + "/v.zek");
  }

  // Opens the first volume and stands at big.bin's data, as extraction
  // does before the first read.
  void open_first(ArchiveWalk& walk, WalkEvents& events) {
    open_archive(walk, dir_ + "/v.zek", events);
    ASSERT_TRUE(next_file(walk));
    ASSERT_EQ(walk.file.name, "big.bin");
    ASSERT_TRUE(walk.cursor.continues_next);
    begin_data(walk);
  }

  static std::string volume(const ArchiveWalk& walk) {
    return fs::path(walk.archive_name).filename().string();
  }

  // The events of reading big.bin through to its end.
  std::vector<std::string> big_file_events() const {
    return {"opened " + dir_ + "/v.z00", "continues big.bin", "opened " + dir_ + "/v.z01",
            "continues big.bin"};
  }

  std::string dir_;
  builder::Bytes content_;
};

TEST_F(ArchiveWalkTest, DeliversTheWholeFileWhateverTheRequestSizes) {
  write_volumes();
  const std::vector<std::vector<uint16_t>> request_sets = {
      {8192}, {1000, 2500, 1500}, {999, 2, 2499, 65535}, {32512}, {1, 4999}};
  for (const auto& requests : request_sets) {
    SCOPED_TRACE(testing::PrintToString(requests));
    ArchiveWalk walk;
    WalkEvents events;
    testing::internal::CaptureStdout();
    open_first(walk, events);
    builder::Bytes got;
    for (uint16_t request : requests) {
      std::vector<uint8_t> buffer(request);
      const int n = read_packed(walk, buffer.data(), request);
      ASSERT_GE(n, 0);
      got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
    uint8_t more[16];
    EXPECT_EQ(read_packed(walk, more, sizeof more), 0) << "the file's data has ended";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the walk never prints";
    EXPECT_EQ(got, content_);
    EXPECT_EQ(volume(walk), "v.z01");
    EXPECT_EQ(events.log, big_file_events());

    // The walk goes on after the split file, in the volume it ended in.
    pass_data(walk);
    ASSERT_TRUE(next_file(walk));
    EXPECT_EQ(walk.file.name, "next.txt");
    pass_data(walk);
    EXPECT_FALSE(next_file(walk));
    close_archive(walk);
    EXPECT_EQ(events.log, big_file_events()) << "nothing more to tell";
  }
}

TEST_F(ArchiveWalkTest, ChangesVolumeAsSoonAsAPieceIsUsedUp) {
  write_volumes();
  ArchiveWalk walk;
  WalkEvents events;
  open_first(walk, events);
  std::vector<uint8_t> buffer(2500);
  EXPECT_EQ(read_packed(walk, buffer.data(), 1000), 1000);
  EXPECT_EQ(volume(walk), "v.z00") << "a request ending exactly at the end of a piece opens the next volume";
  EXPECT_EQ(events.log, (std::vector<std::string>{"opened " + dir_ + "/v.z00", "continues big.bin"}));
  EXPECT_EQ(walk.cursor.packed_left, 2500);
  EXPECT_EQ(read_packed(walk, buffer.data(), 2500), 2500);
  EXPECT_EQ(volume(walk), "v.z01");
  EXPECT_EQ(read_packed(walk, buffer.data(), 1500), 1500);
  EXPECT_FALSE(walk.cursor.continues_next);
  // The cursor stands at the next header of the last volume.
  EXPECT_EQ(tell(walk.cursor.archive_file), walk.cursor.next_header_pos);
  EXPECT_EQ(events.log, big_file_events());
}

TEST_F(ArchiveWalkTest, AVolumeThatEndsEarlyCountsOnlyTheWholeReads) {
  write_volumes();
  const fs::path last = dir_ + "/v.z01";
  fs::resize_file(last, fs::file_size(last) - 1000);  // cuts the last piece and what follows
  ArchiveWalk walk;
  WalkEvents events;
  open_first(walk, events);
  std::vector<uint8_t> buffer(8192);
  // 1000 + 2500 come whole; the short read of the third piece is not counted.
  EXPECT_EQ(read_packed(walk, buffer.data(), 8192), 3500);
  EXPECT_EQ(read_packed(walk, buffer.data(), 8192), 0);
}

// A split file that is passed over, not read: the walk opens the next
// volume when the current one has no more headers and yields the
// continuation as a file of its own, without telling of a file going on.
TEST_F(ArchiveWalkTest, PassingOverASplitFileYieldsItsPieces) {
  write_volumes();
  ArchiveWalk walk;
  WalkEvents events;
  open_archive(walk, dir_ + "/v.zek", events);
  std::vector<std::string> seen;
  while (next_file(walk)) {
    seen.push_back(volume(walk) + " " + walk.file.name +
                   ((walk.file.flags & FILE_FLAG_FROM_PREV) ? " (cont)" : ""));
    pass_data(walk);
  }
  close_archive(walk);
  EXPECT_EQ(seen, (std::vector<std::string>{"v.zek big.bin", "v.z00 big.bin (cont)", "v.z01 big.bin (cont)",
                                            "v.z01 next.txt"}));
  EXPECT_EQ(events.log, (std::vector<std::string>{"opened " + dir_ + "/v.z00", "opened " + dir_ + "/v.z01"}));
}

// In a solid archive the files before a continuation are needed to unpack
// it: a walk that starts at a later volume stops at once.
TEST_F(ArchiveWalkTest, ASolidArchiveEnteredAtALaterVolumeFails) {
  write_set({"archive flags=0x09", "file big.bin fill=5000 split=1000", "volume " + dir_ + "/s.z00",
             "archive flags=0x09", "piece"},
            dir_ + "/s.zek");
  ArchiveWalk walk;
  WalkEvents events;
  open_archive(walk, dir_ + "/s.z00", events);
  EXPECT_EQ(failure_of([&] { next_file(walk); }), Failure::first_volume_required);
}

// Names reach the events as they are: volume names as the naming rule made
// them, continuation names as read.  Making them safe to show is the
// console's business (console_test).
TEST_F(ArchiveWalkTest, NamesAreReportedAsTheyAre) {
  const std::string folder = dir_ + "/\x1b[2K";
  fs::create_directories(folder);
  write_set({"archive flags=1", "file b\\x0d\\x1b[8m.bin fill=5000 split=1000", "volume " + folder + "/v.z00",
             "archive flags=1", "piece"},
            folder + "/v.zek");
  ArchiveWalk walk;
  WalkEvents events;
  open_archive(walk, folder + "/v.zek", events);
  ASSERT_TRUE(next_file(walk));
  begin_data(walk);
  std::vector<uint8_t> buffer(5000);
  EXPECT_EQ(read_packed(walk, buffer.data(), 5000), 5000);
  EXPECT_EQ(events.log,
            (std::vector<std::string>{"opened " + folder + "/v.z00", "continues b\r\x1b[8m.bin"}));
}

// A missing volume is asked for by name for as long as the answer is to
// try again; the first answer to stop ends the run.  Events that cannot
// answer stop it at once.
TEST_F(ArchiveWalkTest, AMissingVolumeIsAskedForUntilItComesOrTheAnswerIsNo) {
  write_volumes();
  const std::string missing = dir_ + "/v.z00";
  fs::rename(missing, dir_ + "/saved");
  struct Case {
    const char* what;
    int yes_before_no;    // answers to try again before the answer to stop
    bool restore_at_yes;  // the volume is back when the first "yes" is given
  };
  for (const Case c :
       {Case{"no", 0, false}, Case{"yes, yes, no", 2, false}, Case{"yes once back", 1, true}}) {
    SCOPED_TRACE(c.what);
    ArchiveWalk walk;
    WalkEvents events;
    int asked = 0;
    events.answer = [&](const std::string&) {
      ++asked;
      if (asked > c.yes_before_no) return false;
      if (c.restore_at_yes) fs::rename(dir_ + "/saved", missing);
      return true;
    };
    open_first(walk, events);
    std::vector<uint8_t> buffer(8192);
    if (c.restore_at_yes) {
      EXPECT_EQ(read_packed(walk, buffer.data(), 8192), 5000);
      EXPECT_EQ(events.log,
                (std::vector<std::string>{"needed " + missing, "opened " + missing, "continues big.bin",
                                          "opened " + dir_ + "/v.z01", "continues big.bin"}));
      fs::rename(missing, dir_ + "/saved");
    } else {
      EXPECT_EQ(failure_of([&] { read_packed(walk, buffer.data(), 8192); }), Failure::volume_declined);
      EXPECT_EQ(events.log,
                std::vector<std::string>(static_cast<std::size_t>(c.yes_before_no) + 1, "needed " + missing));
    }
  }

  // Events that do not answer the question stop the run: nobody is asked
  // for ever.
  ArchiveWalk walk;
  ArchiveEvents silent;
  open_archive(walk, dir_ + "/v.zek", silent);
  ASSERT_TRUE(next_file(walk));
  begin_data(walk);
  std::vector<uint8_t> buffer(8192);
  EXPECT_EQ(failure_of([&] { read_packed(walk, buffer.data(), 8192); }), Failure::volume_declined);
}

// When the naming rule cannot make a next name there is nothing to open:
// the current volume is asked for (never reopened as its own successor),
// and a yes cannot help.
TEST_F(ArchiveWalkTest, NoNextNameCanOnlyEndTheRun) {
  const std::string first = dir_ + "/noext";
  write_set({"archive flags=1", "file big.bin fill=5000 split=1000", "volume " + dir_ + "/unused.z00",
             "archive flags=1", "piece"},
            first);
  ArchiveWalk walk;
  WalkEvents events;
  int asked = 0;
  events.answer = [&](const std::string&) { return ++asked < 3; };
  open_archive(walk, first, events);
  ASSERT_TRUE(next_file(walk));
  begin_data(walk);
  std::vector<uint8_t> buffer(8192);
  EXPECT_EQ(failure_of([&] { read_packed(walk, buffer.data(), 8192); }), Failure::volume_declined);
  EXPECT_EQ(events.log, std::vector<std::string>(3, "needed " + first));
}

}  // namespace
}  // namespace dezek
