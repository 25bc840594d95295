// Damaged and hostile archives, run through whole commands: truncation,
// bit flips, out-of-range sizes, broken volume chains, names that try to
// leave the destination, and destinations that cannot be written.
//
// Every case runs the program in a scratch folder of its own (the archive
// in arc/, output below out/) and checks, besides the message and the exit
// code of the case, the three things no archive may break: nothing is
// written outside the destination, every file reported " Ok" holds exactly
// its original content, and files finished before the damage are intact.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/format.h"
#include "driver/console.h"
#include "driver/exit_codes.h"
#include "zekbuild/recipe.h"

namespace dezek {
namespace {

namespace fs = std::filesystem;
using builder::Bytes;

// ---------------------------------------------------------------------------
// Fixtures

// Stored and packed files, a folder entry and a file inside it.
const std::vector<std::string> kPlain = {
    "archive",
    "file readme.txt text=Read\\sme\\sfirst.\\n",
    "file data.bin fill=3000 pack",
    "dir docs",
    "file docs\\\\notes.txt text=one\\ntwo\\n times=20 pack",
    "file tail.txt text=the\\send\\n",
};

// Three files of one compressed stream.
const std::vector<std::string> kSolid = {
    "archive flags=0x08",
    "file one.txt text=first\\sfile\\n times=30 pack",
    "file two.bin fill=2000 pack",
    "file three.txt text=first\\sfile\\n times=25 pack",
};

std::vector<std::string> fixture_recipe(const std::string& name) {
  std::ifstream in(fs::path(DEZEK_SOURCE_DIR) / "tests" / "cli" / "fixtures" / (name + ".recipe"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The blocks of an archive file as its bytes lay them out, found without
// the program's own reader.
struct Block {
  std::size_t start = 0;
  std::size_t header_size = 0;  // fixed part, name and any bytes after it
  std::size_t name_size = 0;
  std::size_t data_size = 0;
  bool stored = false;
  bool directory = false;
  std::size_t end() const { return start + header_size + data_size; }
};

std::vector<Block> blocks_of(const Bytes& a) {
  std::vector<Block> blocks;
  std::size_t at = MARKER_SIZE + load_le16(&a[MARKER_SIZE + 5]);
  while (at + FILE_HEADER_FIXED_SIZE <= a.size()) {
    Block b;
    b.start = at;
    b.header_size = load_le16(&a[at + 5]);
    b.data_size = (load_le16(&a[at + 3]) & BLOCK_FLAG_DATA_SIZE) ? load_le32(&a[at + 7]) : 0;
    b.name_size = load_le16(&a[at + 26]);
    b.stored = a[at + 25] == METHOD_STORED;
    b.directory = (load_le32(&a[at + 28]) & ATTR_DIRECTORY) != 0;
    if (b.header_size < BLOCK_HEADER_MIN_SIZE) break;
    blocks.push_back(b);
    at = b.end();
  }
  return blocks;
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Everything below a folder: each path with its content ("/" for a folder).
using Tree = std::map<std::string, std::string>;

Tree tree_of(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_directory() && !it->is_symlink()) {
      tree[rel] = "/";
    } else {
      const Bytes content = read_file(it->path());
      tree[rel] = std::string(content.begin(), content.end());
    }
  }
  return tree;
}

struct Outcome {
  int code = 0;
  std::string out;  // standard output after the banner
};

std::string after_banner(const std::string& captured) {
  const std::size_t first = captured.find('\n', 1);
  const std::size_t second = first == std::string::npos ? first : captured.find('\n', first + 1);
  return second == std::string::npos ? std::string() : captured.substr(second);
}

// The output files reported with " Ok", as paths below the scratch folder.
std::vector<std::string> reported_ok(const std::string& out) {
  std::vector<std::string> ok;
  std::istringstream lines(out);
  std::string current;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(" Extracting  ", 0) == 0) {
      current = line.substr(13, 55);
      current.erase(current.find_last_not_of(' ') + 1);
      for (char& c : current)
        if (c == '\\') c = '/';
    } else if (!line.empty() && line.rfind(" Extracting from ", 0) != 0 &&
               line.rfind("     ...     ", 0) != 0) {
      // Only a change of volume comes between a file's line and its verdict.
      current.clear();
    }
    if (!current.empty() && line.size() >= 3 && line.compare(line.size() - 3, 3, " Ok") == 0) {
      ok.push_back(current);
      current.clear();
    }
  }
  return ok;
}

// ---------------------------------------------------------------------------
// The scratch folder and the checks every case shares

class BadInputMatrix : public testing::Test {
 protected:
  void SetUp() override {
    // A volume prompt must meet the end of input, never a terminal.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    char pattern[] = "/tmp/dezek-matrix-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
    fs::create_directories("arc");
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    for (auto& entry : fs::recursive_directory_iterator(root_))
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  static Outcome run(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"dezek"};
    for (const auto& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    const int code = run_program(static_cast<int>(argv.size()), argv.data());
    return {code, after_banner(testing::internal::GetCapturedStdout())};
  }

  // Builds a recipe's files into arc/, each under the file name its recipe
  // gives it.  Returns the first one's bytes.
  static Bytes build(const std::vector<std::string>& recipe, const std::string& first = "a.zek") {
    const auto files = builder::build_archive_set(recipe, first);
    for (const auto& f : files) write_file(fs::path("arc") / fs::path(f.path).filename(), f.bytes);
    return files.front().bytes;
  }

  // Extracts an intact archive to learn its contents, and checks each
  // against the CRC-32 in its header.
  void learn_originals(const std::string& archive) {
    originals_.clear();
    fs::remove_all("out");
    const Outcome o = run({"x", archive, "out/"});
    ASSERT_EQ(o.code, EXIT_OK) << o.out;
    std::set<uint32_t> checks;
    for (const auto& entry : fs::directory_iterator("arc")) {
      const Bytes volume = read_file(entry.path());
      for (const Block& b : blocks_of(volume)) checks.insert(load_le32(&volume[b.start + 16]));
    }
    for (const std::string& path : reported_ok(o.out)) {
      originals_[path] = read_file(path);
      EXPECT_EQ(checks.count(crc32_of(originals_[path].data(), originals_[path].size())), 1u) << path;
    }
    ASSERT_FALSE(originals_.empty());
    fs::remove_all("out");
  }

  // Runs a command that may write only below `dest` (a folder below the
  // scratch folder, or "" for none), then checks what every case must hold.
  Outcome run_checked(const std::vector<std::string>& args, const std::string& dest = "out") {
    const Tree before = tree_of(".");
    const Outcome o = run(args);
    const Tree after = tree_of(".");
    for (const auto& [path, content] : after) {
      const auto was = before.find(path);
      if (was != before.end() && was->second == content) continue;
      EXPECT_TRUE(!dest.empty() && (path == dest || path.rfind(dest + "/", 0) == 0))
          << "written outside " << dest << ": " << path << "\n"
          << o.out;
    }
    for (const auto& [path, content] : before) {
      if (dest.empty() || !(path == dest || path.rfind(dest + "/", 0) == 0)) {
        EXPECT_TRUE(after.count(path) == 1 && after.at(path) == content) << "changed: " << path;
      }
    }
    for (const std::string& path : reported_ok(o.out)) {
      const Bytes got = read_file(path);
      const auto known = originals_.find(path);
      if (known != originals_.end()) {
        EXPECT_EQ(got, known->second) << path << " reported Ok but damaged\n" << o.out;
      } else {
        // A damaged name may put intact data under another name, and a
        // folder entry whose attributes no longer count is an empty file.
        bool matches = got.empty();
        for (const auto& [name, content] : originals_) matches = matches || content == got;
        EXPECT_TRUE(matches) << path << " reported Ok but holds no original content\n" << o.out;
      }
    }
    return o;
  }

  // The output files of the blocks that end at or before `offset`.
  std::vector<std::string> finished_before(const Bytes& archive, std::size_t offset,
                                           const std::vector<std::string>& names) const {
    std::vector<std::string> done;
    const auto blocks = blocks_of(archive);
    for (std::size_t i = 0; i < blocks.size() && i < names.size(); ++i)
      if (blocks[i].end() <= offset && !names[i].empty()) done.push_back(names[i]);
    return done;
  }

  static void expect_reported_ok(const Outcome& o, const std::vector<std::string>& paths) {
    const auto ok = reported_ok(o.out);
    for (const auto& p : paths)
      EXPECT_NE(std::find(ok.begin(), ok.end(), p), ok.end()) << p << " was finished before the damage\n"
                                                              << o.out;
  }

  void flip_header_bits(const std::vector<std::string>& recipe, bool solid);

  fs::path root_;
  fs::path old_cwd_;
  std::map<std::string, Bytes> originals_;
};

bool has(const Outcome& o, const std::string& text) { return o.out.find(text) != std::string::npos; }
bool ends_with(const Outcome& o, const std::string& text) {
  return o.out.size() >= text.size() && o.out.compare(o.out.size() - text.size(), text.size(), text) == 0;
}

const std::string kBroken = "\n Program aborted\n Broken archive\n";

// The output path of each block of kPlain ("" for the folder entry).
const std::vector<std::string> kPlainOutputs = {"out/readme.txt", "out/data.bin", "", "out/docs/notes.txt",
                                                "out/tail.txt"};
const std::vector<std::string> kSolidOutputs = {"out/one.txt", "out/two.bin", "out/three.txt"};

// ---------------------------------------------------------------------------
// Truncation

TEST_F(BadInputMatrix, TruncationAtEveryHeaderByteAndInsideThePackedData) {
  struct Fixture {
    const std::vector<std::string>* recipe;
    const std::vector<std::string>* outputs;
  };
  for (const Fixture& fixture : {Fixture{&kPlain, &kPlainOutputs}, Fixture{&kSolid, &kSolidOutputs}}) {
    const Bytes archive = build(*fixture.recipe);
    learn_originals("arc/a.zek");
    const auto blocks = blocks_of(archive);

    std::vector<std::size_t> cuts;
    for (std::size_t c = 0; c < 20; ++c) cuts.push_back(c);
    for (const Block& b : blocks) {
      for (std::size_t c = b.start; c < b.start + b.header_size; ++c) cuts.push_back(c);
      if (b.data_size > 0) {
        const std::size_t data = b.start + b.header_size;
        for (std::size_t c : {data + 1, data + b.data_size / 2, b.end() - 1}) cuts.push_back(c);
      }
    }

    for (const std::size_t cut : cuts) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      write_file("arc/a.zek", Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(cut)));
      fs::remove_all("out");
      const Outcome o = run_checked({"x", "arc/a.zek", "out/"});
      expect_reported_ok(o, finished_before(archive, cut, *fixture.outputs));

      if (cut < 20) {
        EXPECT_EQ(o.out, "\nBad archive arc/a.zek\n");
        EXPECT_EQ(o.code, EXIT_FATAL);
        continue;
      }
      std::size_t i = 0;
      while (blocks[i].end() <= cut) ++i;
      const Block& b = blocks[i];
      const std::size_t into = cut - b.start;
      if (into == 0) {
        // A clean end between two blocks.
        const bool any = !finished_before(archive, cut, *fixture.outputs).empty();
        EXPECT_EQ(o.code, any ? EXIT_OK : EXIT_WARNING) << o.out;
        EXPECT_TRUE(ends_with(o, any ? "\n  All OK\n" : "\n No files\n")) << o.out;
      } else if (into < BLOCK_HEADER_MIN_SIZE) {
        EXPECT_TRUE(ends_with(o, kBroken)) << o.out;
        EXPECT_EQ(o.code, EXIT_FATAL);
      } else if (into < FILE_HEADER_FIXED_SIZE + b.name_size) {
        // The missing bytes read as zeros and fail the header check.
        EXPECT_TRUE(has(o, ": file header broken\n")) << o.out;
      } else {
        // The file is unpacked as far as its data goes; a file whose data
        // runs past the end is no clean end of the archive.
        EXPECT_TRUE(has(o, " : CRC failed")) << o.out;
        EXPECT_TRUE(ends_with(o, kBroken)) << o.out;
        EXPECT_EQ(o.code, EXIT_FATAL);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Bit flips

// Every bit of the marker block, the main header and the first file header,
// and one bit of each byte of the later headers, each bit position in turn.
void BadInputMatrix::flip_header_bits(const std::vector<std::string>& recipe, bool solid) {
  const Bytes archive = build(recipe);
  learn_originals("arc/a.zek");
  const auto blocks = blocks_of(archive);

  std::vector<std::pair<std::size_t, unsigned>> flips;
  for (std::size_t at = 0; at < blocks[0].start + blocks[0].header_size; ++at)
    for (unsigned bit = 0; bit < 8; ++bit) flips.emplace_back(at, bit);
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    for (std::size_t at = blocks[i].start; at < blocks[i].start + blocks[i].header_size; ++at)
      flips.emplace_back(at, static_cast<unsigned>((at - blocks[i].start) % 8));
  }

  for (const auto& [at, bit] : flips) {
    SCOPED_TRACE("byte " + std::to_string(at) + " bit " + std::to_string(bit));
    Bytes damaged = archive;
    damaged[at] = static_cast<uint8_t>(damaged[at] ^ (1u << bit));
    write_file("arc/a.zek", damaged);
    fs::remove_all("out");
    const Outcome o = run_checked({"x", "arc/a.zek", "out/"});

    if (at < MARKER_SIZE) {
      EXPECT_EQ(o.out, "\nBad archive arc/a.zek\n");
      EXPECT_EQ(o.code, EXIT_FATAL);
      continue;
    }
    if (at < 20) {
      EXPECT_EQ(o.out.rfind("\n Archive header broken", 0), 0u) << o.out;
      continue;
    }
    std::size_t i = 0;
    while (blocks[i].end() <= at) ++i;
    const std::size_t field = at - blocks[i].start;
    if (field < 2) {
      // Only the check value is wrong: reported, then everything works.
      EXPECT_TRUE(has(o, ": file header broken\n")) << o.out;
      EXPECT_TRUE(ends_with(o, "\n  All OK\n")) << o.out;
      EXPECT_EQ(o.code, EXIT_OK);
    } else if (field == 2) {
      // Another block type: passed over whole, without a word.  In a solid
      // archive the files after it then miss part of their stream.
      EXPECT_FALSE(has(o, "broken")) << o.out;
      if (!solid) {
        EXPECT_EQ(reported_ok(o.out).size(), originals_.size() - (blocks[i].directory ? 0 : 1)) << o.out;
        EXPECT_EQ(o.code, EXIT_OK) << o.out;
      }
    } else if (field == 5 || field == 6) {
      // A header size below 7 is refused before the check.
      EXPECT_TRUE(has(o, ": file header broken\n") || ends_with(o, kBroken)) << o.out;
    } else {
      EXPECT_TRUE(has(o, ": file header broken\n")) << o.out;
    }
  }
}

TEST_F(BadInputMatrix, SingleBitFlipsInThePlainArchiveHeaders) { flip_header_bits(kPlain, false); }

TEST_F(BadInputMatrix, SingleBitFlipsInTheSolidArchiveHeaders) { flip_header_bits(kSolid, true); }

TEST_F(BadInputMatrix, SingleBitFlipsInPackedData) {
  for (const auto* recipe : {&kPlain, &kSolid}) {
    const Bytes archive = build(*recipe);
    learn_originals("arc/a.zek");
    for (const Block& b : blocks_of(archive)) {
      if (b.data_size == 0) continue;
      // A spread of positions over the file's data, each bit position once.
      for (std::size_t k = 0; k < 16; ++k) {
        const std::size_t at = b.start + b.header_size + k * (b.data_size - 1) / 15;
        const unsigned bit = static_cast<unsigned>(k % 8);
        SCOPED_TRACE("byte " + std::to_string(at) + " bit " + std::to_string(bit));
        Bytes damaged = archive;
        damaged[at] = static_cast<uint8_t>(damaged[at] ^ (1u << bit));
        write_file("arc/a.zek", damaged);
        fs::remove_all("out");
        const Outcome o = run_checked({"x", "arc/a.zek", "out/"});
        // Damage is caught by the CRC; only a bit the decoder never reads can
        // leave the output, and so the verdict, as it was.
        EXPECT_TRUE(o.code == EXIT_CRC || o.code == EXIT_OK) << o.out;
        if (b.stored) {
          EXPECT_TRUE(has(o, " : CRC failed")) << o.out;
          EXPECT_EQ(o.code, EXIT_CRC);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Sizes out of range

TEST_F(BadInputMatrix, HeaderNameAndPackedSizesAtTheirEdges) {
  build(kPlain);
  learn_originals("arc/a.zek");
  struct Case {
    const char* field;
    uint32_t value;
    const char* message;  // must appear
    int code;             // -1: any code but 0; -2: any code
  };
  // On readme.txt, the first (stored) file, and data.bin, the second
  // (packed): the header size moves the data and the next block, the name
  // size leaves the check and the name short or long, the packed size moves
  // the next block and cuts or stretches the data.
  const std::vector<Case> cases = {
      {"headersize", 0, kBroken.c_str(), EXIT_FATAL},
      {"headersize", 1, kBroken.c_str(), EXIT_FATAL},
      {"headersize", 6, kBroken.c_str(), EXIT_FATAL},
      // A header of 7 bytes has no room for the name: none of it is read,
      // and the header is reported as broken.
      {"headersize", 7, "\n : file header broken\n", -1},
      {"headersize", 0xFFFF, " : CRC failed", EXIT_FATAL},
      {"namesize", 0, ": file header broken\n", -2},
      {"namesize", 1, ": file header broken\n", -2},
      {"namesize", 6, ": file header broken\n", -2},
      {"namesize", 7, ": file header broken\n", -2},
      {"namesize", 0xFFFF, ": file header broken\n", -2},
      {"packed", 0, " : CRC failed", -1},
      {"packed", 1, " : CRC failed", -1},
      {"packed", 6, " : CRC failed", -1},
      {"packed", 7, " : CRC failed", -1},
      {"packed", 0xFFFFFFFF, " : CRC failed", EXIT_FATAL},
  };
  const Bytes intact = build(kPlain);
  for (const int target : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.field) + "=" + std::to_string(c.value) + " on file " +
                   std::to_string(target));
      std::vector<std::string> recipe = kPlain;
      recipe[static_cast<std::size_t>(target)] += std::string(" ") + c.field + "=" + std::to_string(c.value);
      build(recipe);
      fs::remove_all("out");
      const Outcome o = run_checked({"x", "arc/a.zek", "out/"});
      EXPECT_TRUE(has(o, c.message)) << o.out;
      if (c.code == -1) {
        EXPECT_NE(o.code, EXIT_OK) << o.out;
      } else if (c.code >= 0) {
        EXPECT_EQ(o.code, c.code) << o.out;
      }
      const std::size_t start = blocks_of(intact)[static_cast<std::size_t>(target) - 1].start;
      expect_reported_ok(o, finished_before(intact, start, kPlainOutputs));
    }
  }
}

TEST_F(BadInputMatrix, NameSizeThatCutsTheNameIsReportedAndTheDataKept) {
  // The header check covers only the name_size bytes of the name, so a
  // shorter count both fails the check and names the file by its start.
  build(kPlain);
  learn_originals("arc/a.zek");
  std::vector<std::string> recipe = kPlain;
  recipe[1] += " namesize=6";
  build(recipe);
  const Outcome o = run_checked({"x", "arc/a.zek", "out/"});
  EXPECT_TRUE(has(o, "\n readme: file header broken\n")) << o.out;
  EXPECT_EQ(read_file("out/readme"), originals_.at("out/readme.txt"));
}

TEST_F(BadInputMatrix, OverlappingHeadersThatEachClaimA64KiBName) {
  // Headers 13 bytes apart between two sound files, each claiming a name of
  // 0xFFFF bytes (its check field is the name size of the header before).
  // Each is read as far as its own header goes and reported; the walk goes
  // on 13 bytes later and meets the last file whole.
  build({"archive", "file first.txt text=first", "file last.txt text=last"});
  learn_originals("arc/a.zek");
  const std::size_t count = 2000;
  std::string run_of_headers = "raw ";
  for (std::size_t i = 0; i < count; ++i) run_of_headers += "FFFF7400000D00000000000F30";
  build({"archive", "file first.txt text=first", run_of_headers, "file last.txt text=last"});
  const auto reports = [](const Outcome& o) {
    std::size_t n = 0;
    for (std::size_t at = o.out.find("\n : file header broken\n"); at != std::string::npos;
         at = o.out.find("\n : file header broken\n", at + 1))
      ++n;
    return n;
  };
  for (const char* command : {"l", "t", "x"}) {
    SCOPED_TRACE(command);
    fs::remove_all("out");
    const Outcome o = run_checked({command, "arc/a.zek", "out/"});
    EXPECT_EQ(reports(o), count) << o.out.substr(0, 2000);
    if (command[0] == 'l') {
      EXPECT_TRUE(has(o, "\n last.txt ")) << o.out.substr(o.out.size() - 2000);
      EXPECT_EQ(o.code, EXIT_OK);
    } else {
      EXPECT_TRUE(has(o, "last.txt  ")) << o.out.substr(o.out.size() - 2000);
      EXPECT_NE(o.code, EXIT_OK);
    }
  }
  expect_reported_ok(run_checked({"x", "arc/a.zek", "out/"}), {"out/first.txt", "out/last.txt"});
}

TEST_F(BadInputMatrix, TinyFileDeclaringFourGigabytes) {
  originals_ = {{"out/tiny.txt", builder::to_bytes("abc")}};
  build({"archive", "file tiny.txt text=abc pack unpacked=0xFFFFFFFF"});
  for (const char* command : {"x", "t"}) {
    SCOPED_TRACE(command);
    fs::remove_all("out");
    const Outcome o = run_checked({command, "arc/a.zek", "out/"});
    // The decoder stops where the packed data ends, not four gigabytes on.
    EXPECT_TRUE(has(o, "\n tiny.txt        : CRC failed")) << o.out;
    EXPECT_EQ(o.code, EXIT_CRC);
    if (fs::exists("out/tiny.txt")) {
      EXPECT_LT(fs::file_size("out/tiny.txt"), 1u << 20);
    }
  }
  // A stored file is copied as far as its packed data goes, whatever size
  // its header declares, and kept; but it did not come back whole, though
  // its CRC matches the bytes it has.
  build({"archive", "file tiny.txt text=abc unpacked=0xFFFFFFFF"});
  fs::remove_all("out");
  const Outcome o = run_checked({"x", "arc/a.zek", "out/"});
  EXPECT_TRUE(has(o, "\n tiny.txt        : CRC failed")) << o.out;
  EXPECT_EQ(o.code, EXIT_CRC) << o.out;
  EXPECT_EQ(read_file("out/tiny.txt"), builder::to_bytes("abc"));
}

// ---------------------------------------------------------------------------
// Volume chains

TEST_F(BadInputMatrix, ChainWithAMissingEmptyTruncatedOrForeignMiddleVolume) {
  const Bytes foreign =
      builder::build_archive_set({"archive flags=1", "file other.txt text=not\\sthis\\sone"}, "")
          .front()
          .bytes;
  struct Variant {
    std::string name;
    std::function<void(const fs::path&)> damage;
    std::string message;
    int code;
  };
  for (const std::string fixture : {"volumes", "solid_volumes"}) {
    const std::string first = fixture == "volumes" ? "vol.zek" : "svol.zek";
    const std::string middle = fixture == "volumes" ? "arc/vol.z00" : "arc/svol.z00";
    build(fixture_recipe(fixture), first);
    learn_originals("arc/" + first);
    const Bytes intact = read_file(middle);
    const std::vector<Variant> variants = {
        {"missing", [](const fs::path& p) { fs::remove(p); },
         "\n Disk with " + middle + " required. Continue ? \n", EXIT_USER_BREAK},
        {"empty", [](const fs::path& p) { write_file(p, {}); }, "\nBad archive " + middle + "\n", EXIT_FATAL},
        {"cut in its main header",
         [&](const fs::path& p) { write_file(p, Bytes(intact.begin(), intact.begin() + 15)); },
         "\nBad archive " + middle + "\n", EXIT_FATAL},
        {"cut in its file header",
         [&](const fs::path& p) { write_file(p, Bytes(intact.begin(), intact.begin() + 24)); }, kBroken,
         EXIT_FATAL},
        {"cut in its data",
         [&](const fs::path& p) { write_file(p, Bytes(intact.begin(), intact.end() - 700)); },
         " : CRC failed", EXIT_CRC},
        {"another archive", [&](const fs::path& p) { write_file(p, foreign); }, " : CRC failed", EXIT_CRC},
        {"not an archive", [](const fs::path& p) { write_file(p, builder::to_bytes("just some text\n")); },
         "\nBad archive " + middle + "\n", EXIT_FATAL},
    };
    for (const Variant& v : variants) {
      SCOPED_TRACE(fixture + ", middle volume " + v.name);
      build(fixture_recipe(fixture), first);
      v.damage(middle);
      fs::remove_all("out");
      const Outcome o = run_checked({"x", "arc/" + first, "out/"});
      EXPECT_TRUE(has(o, v.message)) << o.out;
      EXPECT_EQ(o.code, v.code) << o.out;
      expect_reported_ok(o, {"out/first.txt"});
    }
  }
}

// ---------------------------------------------------------------------------
// Names that try to leave the destination

TEST_F(BadInputMatrix, NamesThatTryToLeaveTheDestination) {
  originals_ = {{"", builder::to_bytes("escaped")}};
  struct Case {
    std::string stored;  // as the recipe writes it
    std::string x_path;  // where x puts it below out/, or "" when refused
    std::string e_path;  // where e puts it, or "" when refused
    std::string mask;    // the mask that selects it, when "*.*" does not
  };
  const std::vector<Case> cases = {
      {"..\\\\up.txt", "", "up.txt", ""},
      {"../up.txt", "", "up.txt", ""},
      {"..", "", "", ".."},
      {"a\\\\..\\\\..\\\\up.txt", "", "up.txt", ""},
      {"a/../../up.txt", "", "up.txt", ""},
      {"a\\\\..", "", "", "a\\.."},
      {"C:..\\\\up.txt", "", "up.txt", ""},
      {"c:/../up.txt", "", "up.txt", ""},
      {"\\\\..\\\\up.txt", "", "up.txt", ""},
      {"\\\\abs.txt", "abs.txt", "abs.txt", ""},
      {"/abs2.txt", "abs2.txt", "abs2.txt", ""},
      {"\\\\\\\\server\\\\share\\\\unc.txt", "server/share/unc.txt", "unc.txt", ""},
      {"//host/share/unc2.txt", "host/share/unc2.txt", "unc2.txt", ""},
      {"C:\\\\drive.txt", "drive.txt", "drive.txt", ""},
      {"z:rel.txt", "rel.txt", "rel.txt", ""},
      {"D:/d/slash.txt", "d/slash.txt", "slash.txt", ""},
      {".\\\\dot.txt", "dot.txt", "dot.txt", ""},
      {"a\\\\..b\\\\dots.txt", "a/..b/dots.txt", "dots.txt", ""},
      {"...", "...", "...", "..."},
      {"ok\\x00..\\\\..\\\\nul.txt", "ok", "ok", ""},
  };
  for (const char* command : {"x", "e"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command) + " " + c.stored);
      for (const bool folder : {false, true}) {
        build(
            {"archive", std::string(folder ? "dir " : "file ") + c.stored + (folder ? "" : " text=escaped")});
        fs::remove_all("out");
        fs::create_directories("out");
        std::vector<std::string> args = {command, "arc/a.zek", "out/"};
        if (!c.mask.empty()) args.push_back(c.mask);
        const Outcome o = run_checked(args);
        if (folder) {
          // A folder entry is made below out/ or passed over in silence.
          EXPECT_FALSE(has(o, "Cannot create")) << o.out;
          continue;
        }
        const std::string& expected = command[0] == 'x' ? c.x_path : c.e_path;
        if (expected.empty()) {
          EXPECT_TRUE(has(o, "\n Cannot create out\\")) << o.out;
          EXPECT_EQ(o.code, EXIT_WARNING);
        } else {
          EXPECT_EQ(read_file(fs::path("out") / expected), builder::to_bytes("escaped")) << o.out;
          EXPECT_EQ(o.code, EXIT_OK) << o.out;
        }
      }
    }
  }
}

TEST_F(BadInputMatrix, NamesStayBelowTheCurrentFolderWithoutADestination) {
  build({"archive", "file ..\\\\up.txt text=u", "file \\\\abs.txt text=a", "file C:\\\\..\\\\c.txt text=c",
         "file a/../../b.txt text=b", "file fine.txt text=f"});
  fs::create_directories("here");
  fs::current_path("here");
  const Tree before = tree_of("..");
  testing::internal::CaptureStdout();
  const char* argv[] = {"dezek", "x", "../arc/a.zek"};
  const int code = run_program(3, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  const Tree after = tree_of("..");
  fs::current_path("..");
  EXPECT_EQ(code, EXIT_WARNING) << out;
  for (const auto& [path, content] : after)
    if (before.count(path) == 0) {
      EXPECT_EQ(path.rfind("here/", 0), 0u) << path;
    }
  EXPECT_EQ(read_file("here/abs.txt"), builder::to_bytes("a"));
  EXPECT_EQ(read_file("here/fine.txt"), builder::to_bytes("f"));
}

// ---------------------------------------------------------------------------
// Destinations that cannot be written

TEST_F(BadInputMatrix, DestinationThatIsAFile) {
  build(kPlain);
  write_file("out", builder::to_bytes("not a folder"));
  const Outcome o = run_checked({"x", "arc/a.zek", "out/"}, "");
  for (const char* path : {"out\\readme.txt", "out\\data.bin", "out\\docs\\notes.txt", "out\\tail.txt"})
    EXPECT_TRUE(has(o, std::string("\n Cannot create ") + path + "\n")) << o.out;
  EXPECT_TRUE(ends_with(o, "\n No files\n")) << o.out;
  EXPECT_EQ(o.code, EXIT_WARNING);
}

// Runs the program in a child process that cannot write where root could:
// as root it gives up its rights first, since root passes every
// permission check.
Outcome run_unprivileged(const std::vector<std::string>& args) {
  std::FILE* capture = std::tmpfile();
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    dup2(fileno(capture), STDOUT_FILENO);
    std::vector<const char*> argv = {"dezek"};
    for (const auto& a : args) argv.push_back(a.c_str());
    const int code = run_program(static_cast<int>(argv.size()), argv.data());
    std::fflush(stdout);
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::string captured;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) captured += static_cast<char>(c);
  std::fclose(capture);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, after_banner(captured)};
}

TEST_F(BadInputMatrix, OutputFolderWithoutWritePermission) {
  build({"archive", "file free.txt text=free", "file locked\\\\a.txt text=locked",
         "file locked\\\\sub\\\\b.txt text=b"});
  // Readable by the unprivileged child: the scratch folder is private.
  fs::permissions(root_, fs::perms::all, fs::perm_options::add);
  fs::permissions("arc", fs::perms::all, fs::perm_options::add);
  fs::permissions("arc/a.zek", fs::perms::all, fs::perm_options::add);
  fs::create_directories("out/locked");
  fs::permissions("out", fs::perms::all, fs::perm_options::add);
  fs::permissions("out/locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const Tree before = tree_of(".");
  const Outcome o = run_unprivileged({"x", "arc/a.zek", "out/"});
  EXPECT_TRUE(has(o, "\n Extracting  out\\free.txt")) << o.out;
  EXPECT_TRUE(has(o, "\n Cannot create out\\locked\\a.txt\n")) << o.out;
  EXPECT_TRUE(has(o, "\n Cannot create out\\locked\\sub\\b.txt\n")) << o.out;
  EXPECT_TRUE(ends_with(o, "\n  Total errors: 2\n")) << o.out;
  EXPECT_EQ(o.code, EXIT_WARNING);
  const Tree after = tree_of(".");
  EXPECT_EQ(read_file("out/free.txt"), builder::to_bytes("free"));
  for (const auto& [path, content] : after)
    if (path != "out/free.txt") {
      EXPECT_TRUE(before.count(path) == 1 && before.at(path) == content) << path;
    }
}

}  // namespace
}  // namespace dezek
