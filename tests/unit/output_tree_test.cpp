#include "platform/output_tree.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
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
    const int fd =
        create_output_file(tree_, below, page, [this](const std::string& p) { made_.push_back(p); });
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return commit_output_file(tree_) && written;
  }
  // The names in the folder `path` below the scratch folder, sorted.
  std::vector<std::string> names_in(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ + "/" + path))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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

  // The volume being read is guarded through its open stream, also once
  // that stream has been closed (the walk moved on to the next volume).
  ASSERT_TRUE(write("vol.z00", "volume"));
  std::FILE* volume = std::fopen((dir_ + "/out/vol.z00").c_str(), "rb");
  ASSERT_NE(volume, nullptr);
  guard_reading(tree_, volume);
  EXPECT_FALSE(write("vol.z00", "evil"));
  std::fclose(volume);
  EXPECT_FALSE(write("vol.z00", "evil"));
  guard_reading(tree_, nullptr);
  EXPECT_EQ(read("out/vol.z00"), "volume");
}

// The descriptors this process has open.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A folder path of `depth` components, "dN\dN\..." in archive form and
// "dN/dN/..." on disk.
std::pair<std::string, std::string> deep_path(std::size_t depth, const char* name) {
  std::string stored, host;
  for (std::size_t i = 0; i < depth; ++i) {
    stored += std::string(name) + "\\";
    host += std::string(name) + "/";
  }
  return {stored, host};
}

// The folders kept open along the path of the last file serve the next
// file from its deepest open ancestor: down, to a sibling, up, to the root
// and back, and past the depth kept open.  Every file must land where its
// name says, every folder be made (and reported) exactly once, and no
// descriptor be left over beyond those the tree holds.
TEST_F(OutputTreeTest, OpenFoldersFollowThePathUpAndDown) {
  const std::size_t past = OPEN_FOLDER_DEPTH + 5;
  const auto [deep, deep_host] = deep_path(past, "d");
  const auto [deeper, deeper_host] = deep_path(3, "e");
  const struct {
    std::string below;
    std::string path;
    std::vector<std::string> made;  // below "out", in the order made
  } cases[] = {
      {"a\\b\\c\\f1", "a/b/c/f1", {"", "a", "a\\b", "a\\b\\c"}},
      {"a\\b\\c\\f2", "a/b/c/f2", {}},
      {"a\\b\\d\\f3", "a/b/d/f3", {"a\\b\\d"}},
      {"a\\f4", "a/f4", {}},
      {"a\\b\\c\\x\\f5", "a/b/c/x/f5", {"a\\b\\c\\x"}},
      {"f6", "f6", {}},
      {"a\\b\\c\\f7", "a/b/c/f7", {}},
      {"a\\bb\\f8", "a/bb/f8", {"a\\bb"}},
      {"a\\b\\f9", "a/b/f9", {}},
      {"g\\b\\c\\f10", "g/b/c/f10", {"g", "g\\b", "g\\b\\c"}},
      {"a\\b\\c\\f11", "a/b/c/f11", {}},
      {deep + "f12", deep_host + "f12", {}},  // the made folders are counted below
      {deep + "f13", deep_host + "f13", {}},
      {deep + deeper + "f14", deep_host + deeper_host + "f14", {}},
      {deep + "e\\f15", deep_host + "e/f15", {}},
      {deep + "y\\f16", deep_host + "y/f16", {}},
      {"d\\d\\f17", "d/d/f17", {}},
      {deep + "y\\f18", deep_host + "y/f18", {}},
      {deep + "yy\\f19", deep_host + "yy/f19", {}},
      {"a\\b\\d\\f20", "a/b/d/f20", {}},
  };
  const std::size_t before = open_descriptors();
  const std::string root = dir_ + "\\out";
  std::vector<std::string> all_made;
  for (const auto& c : cases) {
    made_.clear();
    ASSERT_TRUE(write(c.below, c.below)) << c.below;
    EXPECT_EQ(read("out/" + c.path), c.below) << c.below;
    // The tree holds the destination and at most one folder per level, and
    // one past the depth kept open.
    EXPECT_LE(open_descriptors(), before + 1 + OPEN_FOLDER_DEPTH + 1) << c.below;
    if (c.below.starts_with("d\\")) {
      all_made.insert(all_made.end(), made_.begin(), made_.end());
      continue;
    }
    std::vector<std::string> expected;
    for (const std::string& m : c.made) expected.push_back(m.empty() ? root : root + "\\" + m);
    EXPECT_EQ(made_, expected) << c.below;
  }
  // Past the depth kept open, every folder is still made once, in order.
  std::vector<std::string> expected;
  std::string path = root;
  for (std::size_t i = 0; i < past; ++i) expected.push_back(path += "\\d");
  for (const char* last : {"\\e", "\\e", "\\e"}) expected.push_back(path += last);
  path = expected[past - 1];
  expected.push_back(path + "\\y");
  expected.push_back(path + "\\yy");
  EXPECT_EQ(all_made, expected);
}

// A process allowed few descriptors still extracts deep trees: the folders
// kept open leave it the descriptors its files need.
TEST_F(OutputTreeTest, FewDescriptorsKeepFewFoldersOpen) {
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{saved};
  struct rlimit few = saved;
  few.rlim_cur = open_descriptors() + 12;
  ASSERT_LE(few.rlim_cur, saved.rlim_cur);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);

  const auto [deep, deep_host] = deep_path(40, "d");
  const std::string cases[] = {deep + "a\\f", deep + "b\\f", "d\\d\\c\\f", deep + "a\\g", "d\\e\\f"};
  for (const std::string& below : cases) EXPECT_TRUE(write(below, below)) << below;
  EXPECT_EQ(read("out/" + deep_host + "b/f"), deep + "b\\f");
}

// A folder kept open may be replaced by a symlink between two files of the
// run: the folder itself, an ancestor the next file is reached through, or
// the child of a folder this run has made.  Whether the replaced folder was
// moved away or removed, nothing may ever be made where the link leads.
TEST_F(OutputTreeTest, FolderReplacedByASymlinkIsNeverFollowed) {
  const struct {
    const char* first;     // written before the swap
    const char* replaced;  // the folder swapped, below "out"
    bool moved;            // moved aside (else removed with its content)
    const char* second;    // written after the swap
  } cases[] = {
      {"k\\l\\m\\f", "k/l/m", true, "k\\l\\m\\g"}, {"k\\l\\m\\f", "k/l/m", false, "k\\l\\m\\g"},
      {"k\\l\\m\\f", "k/l", true, "k\\l\\n\\g"},   {"k\\l\\m\\f", "k/l", false, "k\\l\\n\\g"},
      {"k\\l\\m\\f", "k", true, "k\\p\\g"},        {"k\\l\\m\\f", "k", false, "k\\p\\g"},
      {"k\\l\\m\\f", "k/l", false, "k\\q\\f"},     {"k\\l\\m\\f", "k/l/n", false, "k\\l\\n\\g"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/elsewhere");
    OutputTree tree;
    tree.root = tree_.root;
    const auto quiet = [](const std::string&) {};
    int fd = create_output_file(tree, c.first, nullptr, quiet);
    ASSERT_GE(fd, 0) << c.first;
    ::close(fd);
    const std::string replaced = dir_ + "/out/" + c.replaced;
    if (fs::exists(replaced)) {
      if (c.moved)
        fs::rename(replaced, dir_ + "/moved");
      else
        fs::remove_all(replaced);
    }
    fs::create_directory_symlink(dir_ + "/elsewhere", replaced);

    fd = create_output_file(tree, c.second, nullptr, quiet);
    if (fd >= 0) ::close(fd);
    EXPECT_TRUE(fs::is_empty(dir_ + "/elsewhere")) << c.replaced << " then " << c.second;
    EXPECT_TRUE(fs::is_symlink(replaced)) << c.replaced;
  }
}

// Switching code pages drops the folders kept open, down to the first
// level: the same stored bytes name other folders on disk.
TEST_F(OutputTreeTest, OpenFoldersBelongToTheirCodePage) {
  const std::optional<CodePage> dos = load_code_page("437");
  ASSERT_TRUE(dos);
  struct Name {
    const char* below;
    bool dos;
    const char* path;  // on disk, below out/
  };
  const Name cases[] = {
      {"\x82\\\x82\\a", true, "\xc3\xa9/\xc3\xa9/a"},
      {"\x82\\\x82\\b", false, "\x82/\x82/b"},
      {"\x82\\\x82\\c", true, "\xc3\xa9/\xc3\xa9/c"},
      {"\x82\\d", false, "\x82/d"},
      {"\x82\\\x82\\\x82\\e", true, "\xc3\xa9/\xc3\xa9/\xc3\xa9/e"},
      {"\x82\\\x82\\\x82\\f", false, "\x82/\x82/\x82/f"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write(c.below, c.below, c.dos ? &*dos : nullptr)) << c.path;
    EXPECT_EQ(read(std::string("out/") + c.path), c.below) << c.path;
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(dir_ + "/out")) ++entries;
  EXPECT_EQ(entries, 12u);  // two trees of three folders, six files

  // The folders whose times are set at the end are found the same way.
  const Name folders[] = {
      {"\x82\\\x82", true, "\xc3\xa9/\xc3\xa9"},
      {"\x82\\\x82", false, "\x82/\x82"},
      {"\x82", true, "\xc3\xa9"},
      {"\x82\\\x82\\\x82", false, "\x82/\x82/\x82"},
      {"\x82\\\x82\\\x82", true, "\xc3\xa9/\xc3\xa9/\xc3\xa9"},
  };
  for (const auto& f : folders) {
    const int fd = open_output_folder(tree_, f.below, f.dos ? &*dos : nullptr);
    ASSERT_GE(fd, 0) << f.path;
    struct stat opened {
    }, named{};
    ASSERT_EQ(fstat(fd, &opened), 0);
    ASSERT_EQ(stat((dir_ + "/out/" + f.path).c_str(), &named), 0);
    EXPECT_EQ(opened.st_ino, named.st_ino) << f.path;
  }
}

std::size_t entries_below(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(folder)) ++count;
  return count;
}

// A component may be as long as the host allows a file name to be (255
// bytes on ext4 and most others) and no longer, as a file or as a folder on
// the way; for an MS-DOS name the length is that of its UTF-8 form, where
// 0x82 (é) takes two bytes.  A refused name makes nothing.
TEST_F(OutputTreeTest, ComponentsUpToTheHostsNameLengthAreMade) {
  static_assert(NAME_MAX == 255);
  const std::optional<CodePage> dos = load_code_page("437");
  ASSERT_TRUE(dos);
  const std::string e_acute(127, '\x82');  // 254 bytes in UTF-8
  const std::string e_acute_host = [] {
    std::string host;
    for (int i = 0; i < 127; ++i) host += "\xc3\xa9";
    return host;
  }();
  const struct {
    std::string below;
    bool dos;
    std::string path;  // on disk below out/; empty when refused
  } cases[] = {
      {std::string(255, 'f'), false, std::string(255, 'f')},
      {std::string(256, 'g'), false, ""},
      {std::string(255, 'h') + "\\x", false, std::string(255, 'h') + "/x"},
      {std::string(256, 'i') + "\\x", false, ""},
      {e_acute + "j", true, e_acute_host + "j"},
      {e_acute + "\x82", true, ""},
      // The same stored bytes as a Unix name are one byte each.
      {e_acute + "\x82", false, e_acute + "\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.below.size() << " stored bytes" << (c.dos ? ", MS-DOS" : ""));
    const std::size_t before = entries_below(dir_);
    const bool written = write(c.below, "data", c.dos ? &*dos : nullptr);
    EXPECT_EQ(written, !c.path.empty());
    if (c.path.empty()) {
      EXPECT_EQ(entries_below(dir_), before);
    } else {
      EXPECT_EQ(read("out/" + c.path), "data");
    }
  }
}

// A file has its name only once it is committed, complete: until then it
// is under a temporary name of its own in its folder, and a file
// discarded, or begun and followed by another without being committed,
// leaves nothing behind.
TEST_F(OutputTreeTest, FilesGetTheirNamesOnlyWhenCommitted) {
  const auto quiet = [](const std::string&) {};
  int fd = create_output_file(tree_, "sub\\f", nullptr, quiet);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "part", 4), 4);
  ::close(fd);
  EXPECT_FALSE(fs::exists(dir_ + "/out/sub/f"));
  EXPECT_EQ(names_in("out/sub").size(), 1u);
  discard_output_file(tree_);
  EXPECT_TRUE(names_in("out/sub").empty());

  fd = create_output_file(tree_, "sub\\g", nullptr, quiet);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(write("sub\\f", "whole"));
  EXPECT_EQ(names_in("out/sub"), std::vector<std::string>{"f"});
  EXPECT_EQ(read("out/sub/f"), "whole");

  // A tree that goes away with a file begun leaves nothing either.
  {
    OutputTree tree;
    tree.root = tree_.root;
    fd = create_output_file(tree, "sub\\h", nullptr, quiet);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  EXPECT_EQ(names_in("out/sub"), std::vector<std::string>{"f"});
}

// What a killed run left, or anything else at a temporary name this run
// would choose, is passed over and never written through.
TEST_F(OutputTreeTest, TakenTemporaryNamesAreNeverFollowed) {
  fs::create_directories(dir_ + "/out");
  std::ofstream(dir_ + "/victim") << "original";
  for (int n = 0; n < 10; ++n) {
    const std::string name = ".dezek-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part";
    fs::create_symlink(dir_ + "/victim", dir_ + "/out/" + name);
  }
  ASSERT_TRUE(write("f", "mine"));
  EXPECT_EQ(read("out/f"), "mine");
  EXPECT_EQ(read("victim"), "original");
  EXPECT_EQ(names_in("out").size(), 11u);
}

// Committing looks at the name again: what appeared there while the file
// was written is replaced only as asked, and a FIFO never is.  Either way
// the temporary file is gone.
TEST_F(OutputTreeTest, CommittingLooksAtTheNameAgain) {
  const auto quiet = [](const std::string&) {};
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replacing" : "not replacing");
    fs::remove_all(dir_ + "/out");
    OutputTree tree;
    tree.root = tree_.root;
    int fd = create_output_file(tree, "f", nullptr, quiet, replace);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(dir_ + "/out/f") << "theirs";
    EXPECT_EQ(commit_output_file(tree), replace);
    EXPECT_EQ(read("out/f"), replace ? "" : "theirs");
    EXPECT_EQ(names_in("out"), std::vector<std::string>{"f"});

    fd = create_output_file(tree, "g", nullptr, quiet, replace);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(mkfifo((dir_ + "/out/g").c_str(), 0600), 0);
    EXPECT_FALSE(commit_output_file(tree));
    EXPECT_TRUE(fs::is_fifo(dir_ + "/out/g"));
    EXPECT_EQ(names_in("out"), (std::vector<std::string>{"f", "g"}));
  }
}

// The part of the root after what the user typed (a folder named after an
// archive's file name) is walked like a stored folder: a symlink there is
// never followed, and "." or ".." there makes nothing at all.  In a root of
// this system's form a backslash is part of a name, the user's part too.
TEST_F(OutputTreeTest, RootBelowWhatTheUserTypedIsWalkedLikeAStoredName) {
  const struct {
    const char* typed;  // the user's part, below the scratch folder
    const char* named;  // the part named from elsewhere
    bool plant_link;    // a symlink to elsewhere planted at the named part
    const char* path;   // where "f" lands, below the scratch folder; "" when refused
  } cases[] = {
      {"out/", "stem/", false, "out/stem/f"},
      {"out/", "stem/", true, ""},
      {"out/", "./", false, ""},
      {"out/", "../", false, ""},
      {"out/", "a\\..\\b/", false, "out/a\\..\\b/f"},
      {"x\\y/", "", false, "x\\y/f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + c.named);
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/elsewhere");
    if (c.plant_link) {
      fs::create_directories(dir_ + "/" + c.typed);
      fs::create_directory_symlink(dir_ + "/elsewhere", dir_ + "/" + c.typed + "stem");
    }
    OutputTree tree;
    tree.root = dir_ + "/" + c.typed + c.named;
    tree.host_paths = true;
    tree.trusted = dir_.size() + 1 + std::string(c.typed).size();
    const int fd = create_output_file(tree, "f", nullptr, [](const std::string&) {});
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(fd >= 0 && commit_output_file(tree), *c.path != '\0');
    if (*c.path != '\0') {
      EXPECT_TRUE(fs::is_regular_file(dir_ + "/" + c.path));
    }
    EXPECT_TRUE(fs::is_empty(dir_ + "/elsewhere"));
    EXPECT_FALSE(fs::exists(dir_ + "/f"));
    EXPECT_FALSE(fs::exists(dir_ + "/out/f"));
  }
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
