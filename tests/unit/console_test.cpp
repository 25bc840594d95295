#include "driver/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/failure.h"
#include "driver/exit_codes.h"
#include "zekbuild/recipe.h"

namespace dezek {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code;
  std::string out;
};

RunResult run(std::vector<std::string> args) {
  args.insert(args.begin(), "dezek");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  testing::internal::CaptureStdout();
  const int code = run_program(static_cast<int>(argv.size()), argv.data());
  return {code, testing::internal::GetCapturedStdout()};
}

TEST(Program, BannerIsTwoLinesAfterALineBreakWithNoLineEnd) {
  const RunResult r = run({});
  ASSERT_EQ(r.out[0], '\n');
  const std::size_t first_end = r.out.find('\n', 1);
  const std::size_t second_end = r.out.find('\n', first_end + 1);
  EXPECT_NE(r.out.substr(first_end + 1, second_end - first_end - 1).find("0."), std::string::npos)
      << "the second line names the version";
  EXPECT_EQ(r.out.substr(second_end, 10), "\n Usage:  ");
  EXPECT_EQ(r.exit_code, EXIT_OK);
}

TEST(Program, UsageEndsWithoutTheShutdownLineBreak) {
  const RunResult none = run({});
  const RunResult unknown = run({"q", "arc"});
  EXPECT_EQ(unknown.exit_code, EXIT_USAGE);
  EXPECT_EQ(none.out, unknown.out);
  const std::string tail = "\n l       List contents of archive\n";
  EXPECT_EQ(none.out.substr(none.out.size() - tail.size()), tail);
}

TEST(Program, FatalFailureShowsItsMessageThenTheFinalLineBreak) {
  const RunResult r = run({"l", "/nonexistent/dir/arc"});
  EXPECT_EQ(r.exit_code, EXIT_FATAL);
  EXPECT_EQ(r.out.substr(r.out.find("\n Program")), "\n Program aborted\n File open error\n");
}

// Every way a run can fail, with its exit code and the text shown after
// "Program aborted" (none for those shown in a line of their own, or not
// at all).
TEST(ExitCodes, EveryFailureHasItsCodeAndText) {
  const struct {
    Failure failure;
    int code;
    const char* message;
  } cases[] = {
      {Failure::none, EXIT_OK, nullptr},
      {Failure::open_error, EXIT_FATAL, "File open error"},
      {Failure::read_error, EXIT_FATAL, "Read error"},
      {Failure::close_error, EXIT_FATAL, "File close error"},
      {Failure::write_error, EXIT_WRITE, "Write error. Disk full ?"},
      {Failure::no_memory, EXIT_MEMORY, "Not enough memory"},
      {Failure::bad_archive, EXIT_FATAL, nullptr},
      {Failure::broken_archive, EXIT_FATAL, "Broken archive"},
      {Failure::first_volume_required, EXIT_FATAL, nullptr},
      {Failure::encrypted_in_solid, EXIT_FATAL, nullptr},
      {Failure::volume_declined, EXIT_USER_BREAK, nullptr},
      {Failure::unusable_code_page, EXIT_WARNING, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failure));
    EXPECT_EQ(exit_code_of(c.failure), c.code);
    if (c.message == nullptr) {
      EXPECT_EQ(abort_message(c.failure), nullptr);
    } else {
      EXPECT_STREQ(abort_message(c.failure), c.message);
    }
  }
}

// Names from the file system and from archives reach the console in caret
// notation in the lines the engine's events become: the archive that is
// not one, the volume opened, the file going on in it (padded on the text
// as shown to its 55 columns) and the volume asked for.
class ConsoleNames : public testing::Test {
 protected:
  void SetUp() override {
    // A volume prompt must meet the end of input, never a terminal.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    char pattern[] = "/tmp/dezek-console-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
};

TEST_F(ConsoleNames, TheBadArchiveNameIsShownWithControlBytesInCaretNotation) {
  const std::string name = dir_ + "/a\x1b[2K\rb\x7f.zek";
  std::ofstream(name, std::ios::binary) << "\x01\x02\x03";
  for (const char* command : {"l", "t", "x"}) {
    SCOPED_TRACE(command);
    const RunResult r = run({command, name, dir_ + "/out/"});
    EXPECT_EQ(r.exit_code, EXIT_FATAL);
    const std::string expected = "\nBad archive " + dir_ + "/a^[[2K^Mb^?.zek\n";
    ASSERT_GE(r.out.size(), expected.size());
    EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected) << r.out;
  }
}

TEST_F(ConsoleNames, VolumeAndFileNamesAreShownSafely) {
  const std::string folder = dir_ + "/\x1b[2K";
  fs::create_directories(folder);
  for (const auto& out :
       builder::build_archive_set({"archive flags=1", "file b\\x0d\\x1b[8m.bin fill=5000 split=1000",
                                   "volume " + folder + "/v.z00", "archive flags=1", "piece"},
                                  folder + "/v.zek")) {
    std::ofstream(out.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes.data()),
               static_cast<std::streamsize>(out.bytes.size()));
  }
  const std::string shown_folder = dir_ + "/^[[2K";
  const std::string shown_name = "b^M^[[8m.bin";
  for (const char* command : {"t", "x"}) {
    SCOPED_TRACE(command);
    const RunResult r = run({command, folder + "/v.zek", dir_ + "/out/"});
    EXPECT_EQ(r.exit_code, EXIT_OK) << r.out;
    const std::string expected =
        std::string(command[0] == 't' ? "\n\n Testing archive " : "\n\n Extracting from ") + shown_folder +
        "/v.z00\n     ...     " + shown_name + std::string(55 - shown_name.size(), ' ') + " Ok";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  }

  // A missing volume is asked for by its shown name; with no one to answer,
  // the run ends.
  fs::remove(folder + "/v.z00");
  const RunResult r = run({"t", folder + "/v.zek"});
  EXPECT_EQ(r.exit_code, EXIT_USER_BREAK);
  const std::string expected = "\n Disk with " + shown_folder + "/v.z00 required. Continue ? \n";
  ASSERT_GE(r.out.size(), expected.size());
  EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected) << r.out;
}

}  // namespace
}  // namespace dezek
