// dezek::extract: what lands below the destination, what each file's
// outcome is told as, and how the options change both.
#include <algorithm>
#include <map>
#include <set>

#include "archive/format.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::directory_entry;
using builder::packed_file;
using builder::stored_file;
using builder::to_bytes;

// One call of on_file, kept for checking after the run. The strings are copies, and outcomes stay
// in the order they were told, so tests can compare by position.
struct Told {
  std::string name;
  std::string path;
  FileOutcome outcome;
};

// Pairs two views of one extraction: run() records what the callback was told, and files_below()
// reads what is really on disk. Tests compare both, since either could be right while the other is
// wrong.
class ExtractTest : public LibraryTest {
 protected:
  // Extracts with `options`, collecting what on_file is told.
  ExtractSummary run(const std::string& archive, ExtractOptions options) {
    // A test may call run() several times; clearing first means told_ describes the latest run
    // only.
    told_.clear();
    // The options came in by value, so the caller's object never gets this callback and can be
    // reused for the next run. An on_file set by the caller is replaced, while other callbacks
    // such as on_volume_needed pass through.
    options.on_file = [this](const Entry& entry, const std::string& path, FileOutcome outcome) {
      told_.push_back({entry.name, path, outcome});
    };
    return extract(archive, options);
  }

  // The regular files below `root`, by their path relative to it.
  static std::map<std::string, Bytes> files_below(const fs::path& root) {
    std::map<std::string, Bytes> found;
    // A destination that was never made counts as one without files; the directory iterator would
    // throw on a missing path.
    if (!fs::exists(root)) return found;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      // Folders are left out, so an empty folder does not show up here and has to be checked
      // separately. Keys use the host's separator: "docs/packed.bin", not the stored
      // "docs\packed.bin".
      if (item.is_regular_file()) found[fs::relative(item.path(), root).string()] = read_file(item.path());
    }
    return found;
  }

  // Used in the message of a failed size check, to show which files were told.
  std::vector<std::string> told_names() const {
    std::vector<std::string> names;
    for (const Told& t : told_) names.push_back(t.name);
    return names;
  }

  std::vector<Told> told_;
};

// One archive with a file of each outcome.
class OutcomeTest : public ExtractTest {
 protected:
  void SetUp() override {
    // Overriding SetUp hides the inherited one, so it has to be called by hand, before the archive
    // is written.
    ExtractTest::SetUp();
    PackerState packer;
    good_ = to_bytes("good content\n");
    packed_ = sample_content(70000, 50);
    bad_ = sample_content(2000, 51);
    builder::FileEntry bad = stored_file("bad.txt", bad_);
    // Flipping one bit guarantees a checksum that does not match, while the content itself stays
    // as given and can still be compared after extraction.
    bad.file_crc ^= 1;
    builder::FileEntry later = stored_file("later.bin", to_bytes("later"));
    // The tests below expect this version to be told as unknown_method, with nothing written.
    later.unpack_version = 20;
    builder::FileEntry secret = stored_file("secret.txt", to_bytes("secret"));
    // Only the flag is set; the content handed to the builder is plain text. The flag is what
    // should lead to the encrypted outcome.
    secret.flags |= FILE_FLAG_ENCRYPTED;
    // The expected lists in the tests follow this order. Seven entries give six outcomes, as the
    // folder "docs" is not told.
    archive_ = write_archive("outcomes.zek", {directory_entry("docs"), stored_file("good.txt", good_),
                                              packed_file("docs\\packed.bin", packed_, packer, false), bad,
                                              stored_file("..\\evil.txt", to_bytes("evil")), later, secret});
  }

  Bytes good_, packed_, bad_;
  std::string archive_;
};

TEST_F(OutcomeTest, EachFileIsToldItsOutcomeAndTheFilesAppear) {
  const fs::path out = dir_ / "out";
  ExtractOptions options;
  options.destination = out.string() + "/";
  const ExtractSummary summary = run(archive_, options);

  const struct {
    const char* name;
    std::string path;
    // The empty path in the cannot_create row is not compared; that row gets its own checks in the
    // loop. For unknown_method and encrypted the path told really is empty.
    FileOutcome outcome;
  } expected[] = {
      {"good.txt", (out / "good.txt").string(), FileOutcome::ok},
      {"docs\\packed.bin", (out / "docs" / "packed.bin").string(), FileOutcome::ok},
      {"bad.txt", (out / "bad.txt").string(), FileOutcome::crc_failed},
      {"..\\evil.txt", "", FileOutcome::cannot_create},
      {"later.bin", "", FileOutcome::unknown_method},
      {"secret.txt", "", FileOutcome::encrypted},
  };
  // This must stop the test when it fails: the loop runs to the size of told_ and would read past
  // the end of expected if more were told.
  ASSERT_EQ(told_.size(), std::size(expected)) << testing::PrintToString(told_names());
  for (std::size_t i = 0; i < told_.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(told_[i].name, expected[i].name);
    EXPECT_EQ(told_[i].outcome, expected[i].outcome);
    // A refused name is told with the host path it would have had: below
    // the destination as written, in '/' form.
    if (expected[i].outcome == FileOutcome::cannot_create) {
      const std::string& told_path = told_[i].path;
      // Searching backwards from position 0 can only match at the very start, so this is a "starts
      // with" check.
      EXPECT_EQ(told_path.rfind(out.string() + "/", 0), 0u) << told_path;
      EXPECT_TRUE(told_path.ends_with("/evil.txt")) << told_path;
      EXPECT_EQ(told_path.find('\\'), std::string::npos) << told_path;
    } else {
      EXPECT_EQ(told_[i].path, expected[i].path);
    }
  }
  // The damaged file is written as it unpacked.
  const std::map<std::string, Bytes> want = {
      {"good.txt", good_}, {"docs/packed.bin", packed_}, {"bad.txt", bad_}};
  // Comparing whole maps also catches a file that should not be there, such as one left by a
  // refused entry.
  EXPECT_EQ(files_below(out), want);
  // This is where "..\evil.txt" would land if its ".." were followed out of the destination.
  EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
  EXPECT_TRUE(fs::is_directory(out / "docs"));
  // bad.txt counts on both sides: files are good.txt, packed.bin and bad.txt, errors are bad.txt,
  // evil.txt, later.bin and secret.txt. So 3 + 4 is one more than the six outcomes told.
  EXPECT_EQ(summary.files, 3);
  EXPECT_EQ(summary.errors, 4);
}

// The same archive as above, with one outcome changed: "..\evil.txt" is ok here, because a test
// run makes no host path that could be refused. For the same reason every path told is empty.
TEST_F(OutcomeTest, TestingChecksEverythingAndWritesNothing) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing destination" : "missing destination");
    const fs::path out = dir_ / "tested";
    fs::remove_all(out);
    if (exists) fs::create_directory(out);
    ExtractOptions options;
    options.destination = out.string();
    options.test_only = true;
    const ExtractSummary summary = run(archive_, options);

    const std::vector<std::pair<std::string, FileOutcome>> expected = {
        {"good.txt", FileOutcome::ok},
        {"docs\\packed.bin", FileOutcome::ok},
        {"bad.txt", FileOutcome::crc_failed},
        {"..\\evil.txt", FileOutcome::ok},
        {"later.bin", FileOutcome::unknown_method},
        {"secret.txt", FileOutcome::encrypted},
    };
    ASSERT_EQ(told_.size(), expected.size()) << testing::PrintToString(told_names());
    for (std::size_t i = 0; i < told_.size(); ++i) {
      EXPECT_EQ(told_[i].name, expected[i].first);
      EXPECT_EQ(told_[i].outcome, expected[i].second) << told_[i].name;
      EXPECT_EQ(told_[i].path, "") << told_[i].name;
    }
    // Four files were unpacked, counting bad.txt and "..\evil.txt"; the three errors are bad.txt,
    // later.bin and secret.txt.
    EXPECT_EQ(summary.files, 4);
    EXPECT_EQ(summary.errors, 3);
    // A test run neither makes a missing destination nor removes one that exists.
    EXPECT_EQ(fs::exists(out), exists);
    if (exists) {
      EXPECT_TRUE(fs::is_empty(out));
    }
    // Looks at the whole working folder, not just the destination, so a file written beside it
    // would be found too.
    EXPECT_EQ(files_below(dir_).size(), 1u) << "only the archive is there";
  }
}

// Five sound files at different depths. contents_ holds their stored names and bytes and serves
// both to build the archive and to check what comes out.
class SelectionTest : public ExtractTest {
 protected:
  void SetUp() override {
    ExtractTest::SetUp();
    PackerState packer;
    contents_ = {
        {"a.txt", to_bytes("a")},        {"b.bin", sample_content(3000, 60)},
        {"docs\\c.txt", to_bytes("c")},  {"docs\\sub\\d.txt", sample_content(5000, 61)},
        {"other\\e.txt", to_bytes("e")},
    };
    // "other" has no folder entry of its own, so extracting "other\e.txt" must make that folder
    // from the file's name alone.
    std::vector<builder::FileEntry> files = {directory_entry("docs"), directory_entry("docs\\sub")};
    for (const auto& [name, content] : contents_) files.push_back(packed_file(name, content, packer, false));
    archive_ = write_archive("sel.zek", files);
  }

  std::vector<std::pair<std::string, Bytes>> contents_;
  std::string archive_;
};

TEST_F(SelectionTest, MasksSelectTheFilesTaken) {
  // Masks are written with backslashes like stored names, the expected paths with '/'.
  // "DOCS\*.txt" shows that case does not matter and that files in deeper folders are reached: it
  // takes docs/c.txt and docs/sub/d.txt but not other/e.txt. "docs\d.txt" has no wildcard, so it
  // does not find docs\sub\d.txt.
  const struct {
    std::vector<std::string> masks;
    std::set<std::string> taken;  // host paths below the destination
  } cases[] = {
      {{}, {"a.txt", "b.bin", "docs/c.txt", "docs/sub/d.txt", "other/e.txt"}},
      {{"*.*"}, {"a.txt", "b.bin", "docs/c.txt", "docs/sub/d.txt", "other/e.txt"}},
      // A mask with wildcards needs only a common beginning of folders.
      {{"*.txt"}, {"a.txt", "docs/c.txt", "docs/sub/d.txt", "other/e.txt"}},
      {{"?.bin"}, {"b.bin"}},
      {{"DOCS\\*.txt"}, {"docs/c.txt", "docs/sub/d.txt"}},
      {{"docs\\sub\\d.txt", "a.txt"}, {"a.txt", "docs/sub/d.txt"}},
      // Without wildcards the folders compare whole.
      {{"c.txt"}, {}},
      {{"docs\\c.txt"}, {"docs/c.txt"}},
      {{"docs\\d.txt"}, {}},
      {{"nothing.here"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.masks));
    const fs::path out = dir_ / "out";
    // Files left from the case before would otherwise be counted as taken by this one.
    fs::remove_all(out);
    ExtractOptions options;
    options.destination = out.string() + "/";
    options.masks = c.masks;
    const ExtractSummary summary = run(archive_, options);
    const std::map<std::string, Bytes> found = files_below(out);
    std::set<std::string> names;
    for (const auto& [name, content] : found) {
      names.insert(name);
      std::string stored = name;
      // Turns the host path back into the stored name for the lookup: "docs/sub/d.txt" becomes
      // "docs\sub\d.txt".
      std::replace(stored.begin(), stored.end(), '/', '\\');
      const auto want = std::find_if(contents_.begin(), contents_.end(),
                                     [&](const auto& item) { return item.first == stored; });
      // Has to stop the test on failure, because the next line dereferences the iterator.
      ASSERT_NE(want, contents_.end()) << name;
      EXPECT_EQ(content, want->second) << name;
    }
    EXPECT_EQ(names, c.taken);
    // A file left out by the masks is not told at all and is no error. Masks that match nothing
    // therefore give zero files and zero errors, not a failure.
    EXPECT_EQ(told_.size(), c.taken.size());
    EXPECT_EQ(summary.files, static_cast<long>(c.taken.size()));
    EXPECT_EQ(summary.errors, 0);
  }
}

TEST_F(SelectionTest, WithoutFullPathsEveryFileLandsInTheDestination) {
  const fs::path out = dir_ / "flat";
  ExtractOptions options;
  options.destination = out.string() + "/";
  options.full_paths = false;
  const ExtractSummary summary = run(archive_, options);
  std::map<std::string, Bytes> want;
  // Takes the part after the last backslash. In "docs\sub\d.txt" that backslash is at 8, so the
  // name starts at 9: "d.txt". Without one, rfind gives npos, and adding 1 wraps to 0, which keeps
  // "a.txt" whole. The five last parts differ, so no file replaces another.
  for (const auto& [name, content] : contents_) want[name.substr(name.rfind('\\') + 1)] = content;
  EXPECT_EQ(files_below(out), want);
  // files_below() cannot see empty folders, so this makes sure the entries "docs" and "docs\sub"
  // made none.
  for (const auto& item : fs::directory_iterator(out)) EXPECT_TRUE(item.is_regular_file()) << item.path();
  for (const Told& t : told_) {
    // Only the path loses its folders; the name told is still the stored one.
    EXPECT_EQ(t.path, (out / t.name.substr(t.name.rfind('\\') + 1)).string());
    EXPECT_EQ(t.outcome, FileOutcome::ok);
  }
  EXPECT_EQ(summary.files, 5);
}

// The destination is a folder however it is written, and is made when it
// is missing.
TEST_F(SelectionTest, DestinationsWithAndWithoutATrailingSlash) {
  for (const std::string destination : {"plain", "slashed/", "made/on/the/way", "made/on/the/way/again/"}) {
    SCOPED_TRACE(destination);
    ExtractOptions options;
    options.destination = (dir_ / destination).string();
    const ExtractSummary summary = run(archive_, options);
    EXPECT_EQ(summary.files, 5);
    // The slash is taken off because a path ending in one has an empty filename(), which the last
    // check needs. The option itself keeps the slash.
    const fs::path root =
        destination.back() == '/' ? dir_ / destination.substr(0, destination.size() - 1) : dir_ / destination;
    EXPECT_EQ(read_file(root / "a.txt"), to_bytes("a"));
    EXPECT_EQ(read_file(root / "docs" / "c.txt"), to_bytes("c"));
    // For "plain", gluing destination and name together would give "plaina.txt" beside the folder.
    EXPECT_FALSE(fs::exists(dir_ / (std::string(root.filename()) + "a.txt")))
        << "the last part of the destination is a folder, not a prefix of names";
  }
}

// The path told is the file's on disk: an MS-DOS name in UTF-8 through the
// code page, below a destination that is the caller's own bytes.
TEST_F(ExtractTest, ThePathToldIsTheFileOnDisk) {
  const std::string archive = write_archive("names.zek", {stored_file("caf\x82.txt", to_bytes("dos"))});
  const struct {
    const char* code_page;
    // The single byte 0x82 is a different letter in each code page: U+00E9 in 437, U+0412 in 866.
    // The expected names are those letters in UTF-8.
    const char* name;
  } cases[] = {{"437", "caf\xc3\xa9.txt"}, {"866", "caf\xd0\x92.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    // The folder holds UTF-8 bytes of its own. If they went through the code page like the stored
    // name, the path told would no longer match. Each code page gets its own folder.
    const fs::path out = dir_ / (std::string("d\xc3\xa9-") + c.code_page);
    ExtractOptions options;
    options.destination = out.string();
    options.code_page = c.code_page;
    run(archive, options);
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0].outcome, FileOutcome::ok);
    EXPECT_EQ(told_[0].path, (out / c.name).string());
    // Opening the file by the told path shows that it names the real file, not just a string of
    // the expected form.
    EXPECT_EQ(read_file(told_[0].path), to_bytes("dos"));
  }
}

// Paths given to the library are this system's: an archive whose name
// holds a backslash is opened as named, not as the folders it would spell,
// and a backslash in the destination is part of a folder's name.  The
// folder below the destination named after something the caller does not
// choose is never entered through a symlink, and "." or ".." there make
// nothing anywhere.
TEST_F(ExtractTest, PathsAreThisSystemsAndTheNamedFolderIsNeverFollowed) {
  const std::string archive = write_archive("a\\b.zek", {stored_file("f.txt", to_bytes("mine"))});
  ExtractOptions options;
  options.destination = (dir_ / "x\\y").string();
  EXPECT_EQ(run(archive, options).files, 1);
  EXPECT_EQ(files_below(dir_ / "x\\y"), (std::map<std::string, Bytes>{{"f.txt", to_bytes("mine")}}));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].path, (dir_ / "x\\y" / "f.txt").string());

  const fs::path out = dir_ / "out";
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(out);
  // Entering this link would put f.txt into "elsewhere", outside the destination.
  fs::create_directory_symlink(dir_ / "elsewhere", out / "stem");
  options.destination = out.string();
  // Each name has its own place where the file would appear if it were accepted: "elsewhere" for
  // the link, out itself for ".", and the folder above out for "..". All three are checked every
  // time.
  for (const char* folder : {"stem", ".", ".."}) {
    SCOPED_TRACE(folder);
    options.folder = folder;
    run(archive, options);
    ASSERT_EQ(told_.size(), 1u);
    // The refusal is told for the file like any other outcome; the run does not throw.
    EXPECT_EQ(told_[0].outcome, FileOutcome::cannot_create);
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
    EXPECT_FALSE(fs::exists(out / "f.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "f.txt"));
  }
  // Same archive and destination with an ordinary name: the folder is made and the file written,
  // so the refusals above came from the folder names alone.
  options.folder = "fresh";
  EXPECT_EQ(run(archive, options).files, 1);
  EXPECT_EQ(read_file(out / "fresh" / "f.txt"), to_bytes("mine"));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].path, (out / "fresh" / "f.txt").string());
}

// A solid archive is unpacked from its start even when only a later file
// is taken; a split file comes out whole from its volumes.
TEST_F(ExtractTest, SolidAndSplitArchivesExtract) {
  PackerState packer;
  const Bytes first = sample_content(60000, 70);
  // The second file repeats the first 50000 bytes of the first and shares its packer, so its
  // packed data may refer back to one.txt. Unpacking it alone could not restore such data.
  Bytes second = first;
  second.resize(50000);
  const std::string solid = write_archive(
      "solid.zek",
      {packed_file("one.txt", first, packer, false), packed_file("two.txt", second, packer, true)},
      MAIN_FLAG_SOLID);
  ExtractOptions options;
  options.destination = (dir_ / "solid-out").string();
  options.masks = {"two.txt"};
  ExtractSummary summary = run(solid, options);
  EXPECT_EQ(summary.files, 1);
  EXPECT_EQ(summary.errors, 0);
  // one.txt has to be unpacked on the way, but it is neither written nor told.
  EXPECT_EQ(files_below(dir_ / "solid-out"), (std::map<std::string, Bytes>{{"two.txt", second}}));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].outcome, FileOutcome::ok);

  PackerState split_packer;
  const Bytes content = sample_content(90000, 71);
  // Two split points make three pieces, one for each volume written below.
  const std::vector<builder::FileEntry> pieces =
      split_pieces(packed_file("split.bin", content, split_packer, false), {3000, 4000});
  const std::string first_volume = write_archive("arc.zek", {pieces[0]}, MAIN_FLAG_VOLUME);
  write_archive("arc.z00", {pieces[1]}, MAIN_FLAG_VOLUME);
  write_archive("arc.z01", {pieces[2]}, MAIN_FLAG_VOLUME);
  // Resets the masks as well; with "two.txt" still set, split.bin would not be taken.
  options = {};
  options.destination = (dir_ / "split-out").string();
  // Only the first volume is named; the other two have to be found from its name.
  summary = run(first_volume, options);
  EXPECT_EQ(summary.files, 1);
  EXPECT_EQ(summary.errors, 0);
  EXPECT_EQ(files_below(dir_ / "split-out"), (std::map<std::string, Bytes>{{"split.bin", content}}));
  // One outcome for the whole file, not one for each of its three pieces.
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].name, "split.bin");
  EXPECT_EQ(told_[0].outcome, FileOutcome::ok);
}

TEST_F(ExtractTest, FailuresOfTheWholeArchiveAreThrown) {
  ExtractOptions options;
  options.destination = (dir_ / "out").string();
  const std::string not_archive = write("text.zek", to_bytes("no archive at all, just text"));
  EXPECT_EQ(error_of([&] { run(not_archive, options); }), ErrorCode::not_an_archive);
  EXPECT_EQ(error_of([&] { run(path("missing.zek"), options); }), ErrorCode::open_failed);

  // One split point makes two pieces, but only the first is written, so the second volume is
  // missing.
  const std::vector<builder::FileEntry> pieces =
      split_pieces(stored_file("split.bin", sample_content(10000, 80)), {4000});
  const std::string first_volume = write_archive("arc.zek", {pieces[0]}, MAIN_FLAG_VOLUME);
  std::vector<std::string> asked;
  options.on_volume_needed = [&asked](const std::string& volume) {
    asked.push_back(volume);
    // The size is taken after the push: the first two calls give 1 and 2 and answer true, the
    // third gives 3 and answers false. As the volume never appears, the library has to ask again
    // after each true until it is declined.
    return asked.size() < 3;
  };
  EXPECT_EQ(error_of([&] { run(first_volume, options); }), ErrorCode::volume_declined);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(fs::path(asked.front()).filename(), "arc.z00");

  // Without a callback, a missing volume ends the same way as a declined one.
  options.on_volume_needed = nullptr;
  EXPECT_EQ(error_of([&] { run(first_volume, options); }), ErrorCode::volume_declined);

  // The volume is still missing and there is no callback, so this error can only be seen if the
  // code page is checked before the next volume is needed.
  options.code_page = "no such code page";
  EXPECT_EQ(error_of([&] { run(first_volume, options); }), ErrorCode::unusable_code_page);
}

// In a solid archive every file is unpacked, those not taken too.  The
// summary counts the outcomes told, once per file: a damaged file that was
// not taken is none, and one that could not be created is one.
TEST_F(ExtractTest, SolidErrorsCountTheOutcomesTold) {
  const struct {
    const char* what;
    std::string first_name;
    std::vector<std::string> masks;
    std::vector<std::pair<std::string, FileOutcome>> told;
  } cases[] = {
      {"a damaged file not taken", "one.txt", {"two.txt"}, {{"two.txt", FileOutcome::ok}}},
      {"a damaged file refused",
       "..\\one.txt",
       {},
       {{"..\\one.txt", FileOutcome::cannot_create}, {"two.txt", FileOutcome::ok}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PackerState packer;
    builder::FileEntry damaged = packed_file(c.first_name, sample_content(20000, 72), packer, false);
    // Only the recorded checksum is wrong; the packed data is intact, so two.txt, which depends on
    // it, must still come out right.
    damaged.file_crc ^= 4;
    const Bytes second = sample_content(20000, 73);
    const std::string solid =
        write_archive("solid.zek", {damaged, packed_file("two.txt", second, packer, true)}, MAIN_FLAG_SOLID);
    for (const bool test_only : {false, true}) {
      // Only the case without masks is also run as a test.
      if (test_only && !c.masks.empty()) continue;
      SCOPED_TRACE(test_only ? "testing" : "extracting");
      const fs::path out = dir_ / "out";
      fs::remove_all(out);
      ExtractOptions options;
      options.destination = out.string();
      options.masks = c.masks;
      options.test_only = test_only;
      const ExtractSummary summary = run(solid, options);
      long not_ok = 0;
      long unpacked = 0;
      std::vector<std::pair<std::string, FileOutcome>> told;
      for (const Told& t : told_) {
        told.emplace_back(t.name, t.outcome);
        if (t.outcome != FileOutcome::ok) ++not_ok;
        // crc_failed adds to both counts, since the file was unpacked in full before the mismatch
        // showed. cannot_create adds to the errors only.
        if (t.outcome == FileOutcome::ok || t.outcome == FileOutcome::crc_failed) ++unpacked;
      }
      // The expected list describes extraction. Testing makes no host path, so the refusal does
      // not apply there, and there is no two.txt on disk to read.
      if (!test_only) {
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(read_file(out / "two.txt"), second);
      }
      // Compared with the outcomes recorded in this run, not with fixed numbers, so the rule is
      // checked in both modes. When extracting, the refused file gives one error and one unpacked
      // file; the one not taken gives no error and one file.
      EXPECT_EQ(summary.errors, not_ok);
      EXPECT_EQ(summary.files, unpacked);
    }
  }
}

}  // namespace
}  // namespace dezek::library_test
