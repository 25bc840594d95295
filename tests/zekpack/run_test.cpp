// Whole runs: what is refused and how (a message on standard error, exit
// status 2, and no archive or temporary file left), what is left out with
// a warning, a file left out with status 1 while the rest is written, and
// the names and paths that end up in the archive.
#include "zekpack/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "test_tree.h"
#include "zekpack/input_file.h"
#include "zekpack/names.h"
#include "zekpack/output_set.h"
#include "zekpack/walk.h"

namespace dezek::test {
namespace {

using zekpack::EXIT_FAILED;

std::vector<std::string> stored_names(const ReadArchive& archive) {
  std::vector<std::string> names;
  for (const ReadEntry& entry : archive.entries) names.push_back(entry.name);
  return names;
}

class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(in.path() / "a.txt", text_bytes("alpha\n"));
    write_file(in.path() / "sub" / "b.txt", text_bytes("beta\n"));
  }
  // A failed run: status 2, `message` in the error output, no file created in `out`.
  void expect_refused(const std::vector<std::string>& args, const std::string& message) {
    const std::vector<std::string> before = listing(out.path());
    const RunResult result = run_zekpack(args);
    EXPECT_EQ(result.status, EXIT_FAILED) << result.err;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("no archive written"), std::string::npos) << result.err;
    EXPECT_EQ(listing(out.path()), before);
  }
  TempDir in;
  TempDir out;
};

TEST_F(Run, MissingInputIsRefusedBeforeAnythingIsWritten) {
  expect_refused({"-C", in.path(), out / "arc.zek", "a.txt", "missing.txt"},
                 "missing.txt: No such file or directory");
}

TEST_F(Run, AFailedRunLeavesTheEarlierArchiveAsItWas) {
  ASSERT_EQ(run_zekpack({"-q", "-C", in.path(), out / "arc.zek", "a.txt"}).status, 0);
  const Bytes before = read_bytes_of(out / "arc.zek");
  expect_refused({"-q", "-C", in.path(), out / "arc.zek", "sub", "missing"}, "missing");
  EXPECT_EQ(read_bytes_of(out / "arc.zek"), before);
}

TEST_F(Run, OutputThatCannotBeWritten) {
  expect_refused({"-C", in.path(), out / "no/such/folder/arc.zek", "a.txt"}, "No such file or directory");
  // A folder in the archive's place: everything is written, the last step fails.
  fs::create_directory(out.path() / "taken.zek");
  expect_refused({"-C", in.path(), out / "taken.zek", "a.txt"}, "taken.zek: Is a directory");
  EXPECT_TRUE(fs::is_directory(out.path() / "taken.zek"));
}

TEST_F(Run, UnreadableInput) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root reads every file; tests/zekpack/cli.sh covers this as another user";
  write_file(in.path() / "locked.txt", text_bytes("secret"));
  fs::permissions(in.path() / "locked.txt", fs::perms::none);
  expect_refused({"-C", in.path(), out / "arc.zek", "a.txt", "locked.txt"}, "locked.txt: Permission denied");
}

TEST_F(Run, RefusedInputs) {
  expect_refused({"-C", in.path() / "sub", out / "arc.zek", "../a.txt"}, "'..'");
  expect_refused({"-C", in.path(), out / "arc.zek", "-v", "50", "a.txt"}, "too small for these names");
  // A name ending in a dot has nothing to count volumes with.
  expect_refused({"-C", in.path(), out / "arc.", "-v", "110", "."}, "there is no name for volume 2");
}

// Larger than 32-bit sizes can say, named or met in a folder: left out by
// name, before it is read, and the rest written.  The files are sparse, so
// they cost no space.
TEST_F(Run, AFileOfFourGibibytesIsLeftOutAndTheRestWritten) {
  write_file(in.path() / "huge", {});
  fs::resize_file(in.path() / "huge", uint64_t{1} << 32);
  write_file(in.path() / "sub" / "larger", {});
  fs::resize_file(in.path() / "sub" / "larger", uint64_t{5} << 30);
  // The largest size a header holds is still taken.
  write_file(in.path() / "sub" / "fits", {});
  fs::resize_file(in.path() / "sub" / "fits", zekpack::MAX_FILE_SIZE);
  zekpack::WalkOptions options;
  options.base_dir = in.path();
  std::vector<std::string> refused;
  const std::vector<zekpack::PlannedEntry> plan = zekpack::plan_entries(
      {"huge", "a.txt", "sub"}, options, [](const std::string&) {},
      [&](const std::string& message) { refused.push_back(message); });
  std::vector<std::string> planned;
  for (const zekpack::PlannedEntry& entry : plan) planned.push_back(entry.name);
  EXPECT_EQ(planned, (std::vector<std::string>{"a.txt", "sub", "sub\\b.txt", "sub\\fits"}));
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_NE(refused[0].find("huge: left out, too large"), std::string::npos) << refused[0];
  EXPECT_NE(refused[1].find("sub/larger: left out, too large"), std::string::npos) << refused[1];

  fs::remove(in.path() / "sub" / "fits");
  const RunResult result = run_zekpack({"-q", "-C", in.path(), out / "arc.zek", "huge", "a.txt", "sub"});
  EXPECT_EQ(result.status, zekpack::EXIT_REFUSED) << result.err;
  EXPECT_NE(result.err.find("/huge: left out, too large"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("sub/larger: left out, too large"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("no archive written"), std::string::npos) << result.err;
  EXPECT_EQ(stored_names(read_archive(out / "arc.zek")),
            (std::vector<std::string>{"a.txt", "sub", "sub\\b.txt"}));
}

TEST_F(Run, AReadErrorAfterWritingBeganRemovesThePartialArchive) {
  // Reading a folder as a file fails only when it is read.
  EXPECT_THROW(zekpack::read_input_file(in / "sub"), zekpack::InputError);
  {
    zekpack::OutputSet files(out / "arc.zek");
    files.write(0, Bytes(100, 1));
    files.write(1, Bytes(100, 2));
    EXPECT_EQ(files.names().size(), 2u);
  }
  EXPECT_EQ(listing(out.path()), std::vector<std::string>{});
}

TEST_F(Run, LinksAndSpecialFilesAreLeftOutWithAWarning) {
  fs::create_symlink("a.txt", in.path() / "link.txt");
  fs::create_directory_symlink("sub", in.path() / "linked sub");
  ASSERT_EQ(::mkfifo((in / "pipe").c_str(), 0644), 0);
  fs::create_directories(in.path() / "Empty Upper");
  fs::create_directories(in.path() / "empty lower");
  const RunResult result = run_zekpack({"-q", "-C", in.path(), out / "arc.zek", "."});
  EXPECT_EQ(result.status, 0) << result.err;
  for (const char* warned : {"link.txt: symbolic link", "linked sub: symbolic link", "pipe: left out",
                             "Empty Upper: empty folder left out"}) {
    EXPECT_NE(result.err.find(warned), std::string::npos) << warned << " in:\n" << result.err;
  }
  EXPECT_EQ(stored_names(read_archive(out / "arc.zek")),
            (std::vector<std::string>{"a.txt", "empty lower", "sub", "sub\\b.txt"}));
}

TEST_F(Run, NamesAreRelativeAndStoredOnce) {
  const RunResult result = run_zekpack(
      {"-q", out / "arc.zek", (in.path() / "sub").string(), in / "a.txt", in / "sub/b.txt", in / "sub"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("stored without its leading '/'"), std::string::npos);
  std::string prefix = in.path().relative_path().string();
  for (char& c : prefix) c = c == '/' ? '\\' : c;
  // The temporary folder's name may have capitals, and then its folders get no entries.
  std::vector<std::string> expected = {prefix + "\\sub", prefix + "\\sub\\b.txt", prefix + "\\a.txt"};
  if (zekpack::needs_unix_name(prefix)) expected.erase(expected.begin());
  EXPECT_EQ(stored_names(read_archive(out / "arc.zek")), expected);
}

// An archive written into the folder it archives does not take in itself,
// nor the volumes of an earlier run.
TEST_F(Run, TheArchiveDoesNotContainItself) {
  const std::string archive = (in.path() / "self.zek").string();
  ASSERT_EQ(run_zekpack({"-q", "-v", "110", "-C", in.path(), archive, "."}).status, 0);
  ASSERT_TRUE(fs::exists(in.path() / "self.z00"));
  const RunResult again = run_zekpack({"-q", "-C", in.path(), archive, "."});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(stored_names(read_archive(archive)), (std::vector<std::string>{"a.txt", "sub", "sub\\b.txt"}));
  EXPECT_NE(again.err.find("self.z00 is left from an earlier archive"), std::string::npos) << again.err;
}

TEST_F(Run, FixedTimeAndProgressOutput) {
  const RunResult result = run_zekpack({"-t", "2026-12-16T09:05", "-C", in.path(), out / "arc", "."});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const ReadEntry& entry : read_archive(out / "arc.zek").entries) {
    EXPECT_EQ(entry.file_time, (46u << 25) | (12u << 21) | (16u << 16) | (9u << 11) | (5u << 5))
        << entry.name;
  }
  EXPECT_NE(result.out.find("sub\\b.txt\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("2 files, 1 folder"), std::string::npos) << result.out;
}

// As zek: status 2, the fault in one line and a pointer to --help.
TEST_F(Run, UsageErrorsExitWithTwo) {
  const RunResult result = run_zekpack({"--bogus", out / "arc.zek", "x"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "zekpack: unknown option --bogus\nTry 'zekpack --help' for more information.\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(run_zekpack({"--help"}).status, 0);
}

// Control bytes in names reach the terminal in caret notation, in the
// progress lines, the warnings and the summary; the archive keeps them.
TEST_F(Run, ControlBytesInNamesAreShownEscaped) {
  write_file(in.path() / "a\x1b[2Jb.txt", text_bytes("x"));
  fs::create_directories(in.path() / "f\rolder");
  fs::create_symlink("a.txt", in.path() / "l\x7fink");
  const std::string archive = (out.path() / "arc\x01.zek").string();
  const RunResult result = run_zekpack({"-C", in.path(), archive, "."});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find(" a^[[2Jb.txt\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" f^Molder\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("arc^A.zek: "), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("l^?ink: symbolic link left out"), std::string::npos) << result.err;
  for (const char c : result.out + result.err)
    EXPECT_FALSE(c != '\n' && static_cast<unsigned char>(c) < 0x20);
  const std::vector<std::string> names = stored_names(read_archive(archive));
  EXPECT_NE(std::find(names.begin(), names.end(), "a\x1b[2Jb.txt"), names.end());
}

}  // namespace
}  // namespace dezek::test
