/*
 * Runs the whole program inside the test process with a chosen argument list and compares its exit
 * code and captured standard output with the expected console text. The run() helper does the
 * capturing for the Program tests, while the last test looks up failure texts directly.
 */
#include "driver/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/failure.h"

namespace dezek {
namespace {

struct RunResult {
  int exit_code;
  std::string out;
};

// The program name goes in first, so run({}) passes an argument count of 1. The pointers in argv
// point into args, which must not change after the loop that collects them.
RunResult run(std::vector<std::string> args) {
  args.insert(args.begin(), "dezek");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  testing::internal::CaptureStdout();
  const int code = run_program(static_cast<int>(argv.size()), argv.data());
  return {code, testing::internal::GetCapturedStdout()};
}

// The search for the first line's end starts at 1, since position 0 already holds a line break.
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

// The comparison runs to the end of the output, so anything printed after the final line break
// fails it too.
TEST(Program, FatalFailureShowsItsMessageThenTheFinalLineBreak) {
  const RunResult r = run({"l", "/nonexistent/dir/arc"});
  EXPECT_EQ(r.exit_code, EXIT_FATAL);
  EXPECT_EQ(r.out.substr(r.out.find("\n Program")), "\n Program aborted\n File open error\n");
}

// The silent kind gives a null pointer, not an empty text.
TEST(FailMessage, EveryKindHasItsText) {
  EXPECT_EQ(fail_message(FailKind::silent), nullptr);
  EXPECT_STREQ(fail_message(FailKind::write_error), "Write error. Disk full ?");
  EXPECT_STREQ(fail_message(FailKind::read_error), "Read error");
  EXPECT_STREQ(fail_message(FailKind::open_error), "File open error");
  EXPECT_STREQ(fail_message(FailKind::close_error), "File close error");
  EXPECT_STREQ(fail_message(FailKind::no_memory), "Not enough memory");
  EXPECT_STREQ(fail_message(FailKind::broken_archive), "Broken archive");
}

}  // namespace
}  // namespace dezek
