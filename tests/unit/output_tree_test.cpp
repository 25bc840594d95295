#include "platform/output_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dezek {
namespace {

namespace fs = std::filesystem;

class OutputTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/output_tree_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    tree_.root = dir_ + "\\out\\";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Creates `below` and writes `text` into it; false when it was refused.
  bool write(const std::string& below, const std::string& text, const CodePage* page = nullptr) {
    std::FILE* file =
        create_output_file(tree_, below, page, [this](const std::string& p) { made_.push_back(p); });
    if (file == nullptr) return false;
    std::fputs(text.c_str(), file);
    std::fclose(file);
    return true;
  }
  std::string read(const std::string& path) {
    std::ifstream in(dir_ + "/" + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  OutputTree tree_;
  std::vector<std::string> made_;
};

// The same stored bytes are two folders on disk: an MS-DOS name in UTF-8 and
// a Unix name as stored.  The folder kept open for one must not serve the
// other; the "Creating" report keeps the stored bytes.
TEST_F(OutputTreeTest, KeptFolderBelongsToItsCodePage) {
  const std::optional<CodePage> page = load_code_page("437");
  ASSERT_TRUE(page);
  ASSERT_TRUE(write("d\x82\\dos", "1", &*page));
  ASSERT_TRUE(write("d\x82\\unix", "2"));
  ASSERT_TRUE(write("d\x82\\dos2", "3", &*page));
  EXPECT_EQ(read("out/d\xc3\xa9/dos") + read("out/d\x82/unix") + read("out/d\xc3\xa9/dos2"), "123");
  EXPECT_EQ(made_, (std::vector<std::string>{dir_ + "\\out", dir_ + "\\out\\d\x82", dir_ + "\\out\\d\x82"}));
}

// The folder kept open from one file to the next is only reused for a name
// in that folder or below it, never for a folder whose name merely starts
// with the same letters.
TEST_F(OutputTreeTest, KeptFolderServesOnlyItsOwnSubtree) {
  const struct {
    const char* below;
    const char* path;
  } cases[] = {
      {"ab\\x", "out/ab/x"}, {"abc\\y", "out/abc/y"},         {"ab\\c\\z", "out/ab/c/z"},
      {"a\\b", "out/a/b"},   {"ab\\c\\d\\w", "out/ab/c/d/w"}, {"ab\\v", "out/ab/v"},
      {"top", "out/top"},    {"a\\\\.\\q", "out/a/q"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write(c.below, c.below)) << c.below;
    EXPECT_EQ(read(c.path), c.below) << c.below;
  }
  const std::string root = dir_ + "\\out";
  const std::vector<std::string> expected = {
      root, root + "\\ab", root + "\\abc", root + "\\ab\\c", root + "\\a", root + "\\ab\\c\\d"};
  EXPECT_EQ(made_, expected);
}

// Nothing planted is followed or written through, also after the folder on
// the way was kept open for an earlier file.
TEST_F(OutputTreeTest, PlantedEntriesAreNeverFollowed) {
  ASSERT_TRUE(write("sub\\first", "1"));
  fs::create_directory(dir_ + "/elsewhere");
  std::ofstream(dir_ + "/elsewhere/victim") << "original";
  fs::create_directory_symlink(dir_ + "/elsewhere", dir_ + "/out/sub/link");
  fs::create_symlink(dir_ + "/elsewhere/victim", dir_ + "/out/sub/victim");
  ASSERT_EQ(mkfifo((dir_ + "/out/sub/fifo").c_str(), 0600), 0);

  EXPECT_FALSE(write("sub\\link\\victim", "evil"));
  EXPECT_FALSE(write("sub\\link\\new", "evil"));
  EXPECT_FALSE(write("sub\\fifo", "evil"));
  EXPECT_TRUE(write("sub\\victim", "mine"));
  EXPECT_EQ(read("elsewhere/victim"), "original");
  EXPECT_FALSE(fs::exists(dir_ + "/elsewhere/new"));
  EXPECT_FALSE(fs::is_symlink(dir_ + "/out/sub/victim"));
  EXPECT_EQ(read("out/sub/victim"), "mine");
  EXPECT_TRUE(fs::is_fifo(dir_ + "/out/sub/fifo"));
}

// A device node at the name is neither opened nor removed.  Made here,
// below a scratch folder, never by pointing at the system's own /dev.
TEST_F(OutputTreeTest, DeviceNodesAreNeitherOpenedNorRemoved) {
  fs::create_directories(dir_ + "/out");
  const std::string node = dir_ + "/out/full";
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "making a device node needs root";
  EXPECT_FALSE(write("full", "data"));
  struct stat after {};
  ASSERT_EQ(lstat(node.c_str(), &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
}

TEST_F(OutputTreeTest, GuardedFilesAreNeverReplaced) {
  ASSERT_TRUE(write("arc.zek", "archive"));
  guard_file(tree_, dir_ + "\\out\\arc.zek");
  EXPECT_FALSE(write("arc.zek", "evil"));
  EXPECT_EQ(read("out/arc.zek"), "archive");

  // The volume being read is guarded through its open stream.
  ASSERT_TRUE(write("vol.z00", "volume"));
  tree_.archive = std::fopen((dir_ + "/out/vol.z00").c_str(), "rb");
  ASSERT_NE(tree_.archive, nullptr);
  EXPECT_FALSE(write("vol.z00", "evil"));
  std::fclose(tree_.archive);
  tree_.archive = nullptr;
  EXPECT_EQ(read("out/vol.z00"), "volume");
}

TEST_F(OutputTreeTest, FoldersEndingInABackslashMakeTheirFolders) {
  EXPECT_FALSE(create_output_folder(tree_, "d\\e\\", nullptr, [](const std::string&) {}));
  EXPECT_TRUE(fs::is_directory(dir_ + "/out/d/e"));
  EXPECT_TRUE(create_output_folder(tree_, "d\\f", nullptr, [](const std::string&) {}));
  EXPECT_FALSE(create_output_folder(tree_, "d\\f", nullptr, [](const std::string&) {}));
  EXPECT_TRUE(fs::is_directory(dir_ + "/out/d/f"));
}

}  // namespace
}  // namespace dezek
