// Extraction, damage and salvage through the C interface: the options and
// callbacks reach the engine as the C++ ones do, the outcomes come back
// per file, and whatever a caller's callback throws ends the call with an
// error code.
#include <map>
#include <set>
#include <stdexcept>

#include "archive/format.h"
#include "dezek/dezek.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::directory_entry;
using builder::packed_file;
using builder::stored_file;
using builder::to_bytes;

// What the callbacks were told, by output path below the destination (or
// by stored name when testing).
struct Told {
  // Paths handed to the callback are made relative to this, so it has to be the same folder as
  // options.destination; it plays no part when the path comes in empty.
  fs::path destination;
  std::map<std::string, int> outcomes;
  std::vector<std::string> asked;  // the stored names select was asked about
  std::vector<dezek_damage> damage;
  std::vector<std::string> damage_names;
  std::vector<std::string> lost_paths;
};

void tell_file(void* user, const dezek_entry_info* entry, const char* path, int outcome) {
  Told& told = *static_cast<Told*>(user);
  const std::string key =
      *path == '\0' ? std::string("test:") + entry->name : fs::relative(path, told.destination).string();
  told.outcomes[key] = outcome;
}

// The struct copy still holds the library's string pointers, so both strings are copied out as
// well and later checks need not rely on how long those pointers last. The three vectors grow
// together and share one index.
void tell_damage(void* user, const dezek_damage* damage) {
  Told& told = *static_cast<Told*>(user);
  told.damage.push_back(*damage);
  told.damage_names.emplace_back(damage->volume_name);
  told.lost_paths.emplace_back(damage->lost_path);
}

// Only regular files are listed, so an empty folder left behind goes unnoticed. A missing folder
// gives an empty set, because the iterator would throw on one, and a run that only tests may never
// create the destination.
std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> found;
  if (!fs::exists(folder)) return found;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (item.is_regular_file()) found.insert(fs::relative(item.path(), folder).string());
  return found;
}

class CExtractTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    PackerState packer;
    packed_ = sample_content(40000, 90);
    builder::FileEntry bad = stored_file("bad.txt", to_bytes("damaged data"));
    // Flipping the top bit of the stored checksum leaves the data itself readable, so bad.txt
    // comes out whole and yet is reported as DEZEK_OUTCOME_CRC_FAILED.
    bad.file_crc ^= 0x80000000u;
    const std::string archive = write_archive(
        "c.zek", {directory_entry("docs"), stored_file("docs\\unix.txt", to_bytes("from unix\n")),
                  packed_file("docs\\packed.bin", packed_, packer, false), bad});
    // This one input serves all the extractions a test makes, including those that follow a failed
    // call.
    ASSERT_EQ(dezek_input_path(archive.c_str(), &input_), DEZEK_OK);
  }
  void TearDown() override {
    dezek_input_free(input_);
    LibraryTest::TearDown();
  }

  Bytes packed_;
  dezek_input* input_ = nullptr;
};

TEST_F(CExtractTest, MasksSelectAndTheOutcomesOfEachFile) {
  // The null pointer ends the list. Being static, the array can be used by the mask lambda without
  // a capture. "*.bin" has to reach into folders too, since docs\\packed.bin is expected to match.
  static const char* const bins_and_bad[] = {"*.bin", "bad.txt", nullptr};
  // It captures nothing, so that it converts to the plain function pointer the options take; the
  // record is reached through user instead. The name is noted before the decision, so refused
  // entries are recorded too.
  const auto only_unix = [](void* user, const dezek_entry_info* entry) {
    static_cast<Told*>(user)->asked.emplace_back(entry->name);
    return std::string(entry->path).find("unix") != std::string::npos ? 1 : 0;
  };
  const struct {
    const char* what;
    // Left empty, this and before are skipped by the loop.
    std::function<void(dezek_extract_options&)> set;
    std::function<void(const fs::path&)> before;
    std::set<std::string> on_disk;
    std::map<std::string, int> outcomes;
    // A file with a bad checksum counts in both numbers, even when it is removed afterwards. A
    // file refused because it exists counts only as an error: with unix.txt kept and bad.txt
    // damaged, files is 2 and errors is 2.
    long files, errors;
  } cases[] = {
      {"everything",
       {},
       {},
       {"docs/unix.txt", "docs/packed.bin", "bad.txt"},
       {{"docs/unix.txt", DEZEK_OUTCOME_OK},
        {"docs/packed.bin", DEZEK_OUTCOME_OK},
        {"bad.txt", DEZEK_OUTCOME_CRC_FAILED}},
       3,
       1},
      {"masks",
       [](dezek_extract_options& o) { o.masks = bins_and_bad; },
       {},
       {"docs/packed.bin", "bad.txt"},
       {{"docs/packed.bin", DEZEK_OUTCOME_OK}, {"bad.txt", DEZEK_OUTCOME_CRC_FAILED}},
       2,
       1},
      // select decides instead of the masks.
      {"select",
       [&](dezek_extract_options& o) {
         // The masks alone would give packed.bin and bad.txt, while only_unix picks a file that
         // neither mask matches, so the result shows which of the two was followed.
         o.masks = bins_and_bad;
         o.select = only_unix;
       },
       {},
       {"docs/unix.txt"},
       {{"docs/unix.txt", DEZEK_OUTCOME_OK}},
       1,
       0},
      {"damaged files removed",
       [](dezek_extract_options& o) { o.remove_damaged = 1; },
       {},
       {"docs/unix.txt", "docs/packed.bin"},
       {{"docs/unix.txt", DEZEK_OUTCOME_OK},
        {"docs/packed.bin", DEZEK_OUTCOME_OK},
        {"bad.txt", DEZEK_OUTCOME_CRC_FAILED}},
       3,
       1},
      {"what exists kept",
       [](dezek_extract_options& o) { o.keep_existing = 1; },
       [this](const fs::path& out) {
         fs::create_directories(out / "docs");
         // The name passed on is relative to dir_: the length of dir_ plus one for the separator
         // is cut off, leaving "out/docs/unix.txt".
         write((out / "docs" / "unix.txt").string().substr(dir_.string().size() + 1), to_bytes("mine"));
       },
       {"docs/unix.txt", "docs/packed.bin", "bad.txt"},
       {{"docs/unix.txt", DEZEK_OUTCOME_EXISTS},
        {"docs/packed.bin", DEZEK_OUTCOME_OK},
        {"bad.txt", DEZEK_OUTCOME_CRC_FAILED}},
       2,  // the file refused was not extracted
       2},
      {"tested flat",
       [](dezek_extract_options& o) { o.flags = DEZEK_EXTRACT_TEST | DEZEK_EXTRACT_FLAT; },
       {},
       {},
       {{"test:docs\\unix.txt", DEZEK_OUTCOME_OK},
        {"test:docs\\packed.bin", DEZEK_OUTCOME_OK},
        {"test:bad.txt", DEZEK_OUTCOME_CRC_FAILED}},
       3,
       1},
      {"flat",
       [](dezek_extract_options& o) { o.flags = DEZEK_EXTRACT_FLAT; },
       {},
       {"unix.txt", "packed.bin", "bad.txt"},
       {{"unix.txt", DEZEK_OUTCOME_OK},
        {"packed.bin", DEZEK_OUTCOME_OK},
        {"bad.txt", DEZEK_OUTCOME_CRC_FAILED}},
       3,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir_ / "out";
    // The cases share one folder, so it is emptied first; before comes after this, as it may put
    // files there.
    fs::remove_all(out);
    if (c.before) c.before(out);
    Told told{out, {}, {}, {}, {}, {}};
    dezek_extract_options options{};
    options.struct_size = sizeof options;
    options.user = &told;
    options.destination = out.c_str();
    options.on_file = tell_file;
    // Applied last, so a case can add to or replace the common settings above.
    if (c.set) c.set(options);
    dezek_extract_summary summary{};
    summary.struct_size = sizeof summary;
    // A damaged or refused file does not fail the call: DEZEK_OK is expected even with bad.txt in
    // the archive, and the trouble shows only in the outcomes and in summary.errors.
    ASSERT_EQ(dezek_extract_input(input_, &options, &summary), DEZEK_OK) << dezek_last_error();
    EXPECT_EQ(files_below(out), c.on_disk);
    EXPECT_EQ(told.outcomes, c.outcomes);
    EXPECT_EQ(summary.files, c.files);
    EXPECT_EQ(summary.errors, c.errors);
    EXPECT_EQ(summary.main_header_intact, 1);
    // The flat case puts the file at "packed.bin", so it does not enter here and its content is
    // not compared.
    if (c.on_disk.contains("docs/packed.bin")) {
      EXPECT_EQ(read_file(out / "docs" / "packed.bin"), packed_);
    }
    if (options.keep_existing) {
      EXPECT_EQ(read_file(out / "docs" / "unix.txt"), to_bytes("mine"));
    }
    if (options.select) {
      // select is asked in archive order about all four entries, the directory included, and sees
      // stored names with backslashes, whereas its own choice was made on entry->path.
      EXPECT_EQ(told.asked,
                (std::vector<std::string>{"docs", "docs\\unix.txt", "docs\\packed.bin", "bad.txt"}));
    }
  }
}

// A C++ caller's callback may throw: the call ends with an error code and
// the thrown text as the last error, and the library stays usable.
TEST_F(CExtractTest, WhatACallbackThrowsEndsTheCall) {
  const struct {
    const char* what;
    void (*on_file)(void*, const dezek_entry_info*, const char*, int);
    int code;
    // An exception's own text is passed on, but a thrown 42 has none, so the general text for
    // DEZEK_ERROR_WRITE is expected.
    std::string text;
  } cases[] = {
      {"an exception",
       [](void*, const dezek_entry_info*, const char*, int) { throw std::runtime_error("stop here"); },
       DEZEK_ERROR_WRITE, "stop here"},
      {"out of memory", [](void*, const dezek_entry_info*, const char*, int) { throw std::bad_alloc(); },
       DEZEK_ERROR_MEMORY, "not enough memory"},
      {"anything", [](void*, const dezek_entry_info*, const char*, int) { throw 42; }, DEZEK_ERROR_WRITE,
       "writing output failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dezek_extract_options options{};
    options.struct_size = sizeof options;
    // Testing writes nothing and needs no destination, yet still calls on_file, which is all these
    // cases need.
    options.flags = DEZEK_EXTRACT_TEST;
    options.on_file = c.on_file;
    EXPECT_EQ(dezek_extract_input(input_, &options, nullptr), c.code);
    EXPECT_EQ(dezek_last_error(), c.text);
  }
  // Without options: everything, below the current folder.
  const fs::path before = fs::current_path();
  fs::create_directories(dir_ / "here");
  fs::current_path(dir_ / "here");
  dezek_extract_summary summary{};
  summary.struct_size = sizeof summary;
  const int result = dezek_extract_input(input_, nullptr, &summary);
  // The current folder belongs to the whole process, so it is put back before the assertion, which
  // would leave the function on failure.
  fs::current_path(before);
  ASSERT_EQ(result, DEZEK_OK);
  EXPECT_EQ(summary.files, 3);
  EXPECT_EQ(read_file(dir_ / "here" / "docs" / "packed.bin"), packed_);
}

// A damaged archive read tolerantly: the damage is told through the
// callback (and kept in the listing), the files it left whole come back,
// and salvage writes a sound archive of them.
TEST_F(CExtractTest, ToleranceTellsTheDamageGonePast) {
  const builder::PlacedSet set = builder::placed_set(false, 1);
  const builder::Piece& middle = set.files[5].pieces.front();
  Bytes damaged = set.volumes[0];
  damaged[middle.begin + 8] ^= 0x10;  // a bit of the middle file's packed size
  // And junk before the archive, as a self-extractor has its program.
  const Bytes junk = to_bytes("#!/bin/sh\nexit 0\n");
  // This must come after the flip: the positions in set count from the start of the volume, and
  // these 17 bytes push everything behind them along by 17.
  damaged.insert(damaged.begin(), junk.begin(), junk.end());
  // The range names the one flipped byte in volume 0, given as it lay before the junk was
  // inserted.
  const std::set<std::string> untouched =
      builder::untouched_files(set, {0, middle.begin + 8, middle.begin + 9});
  dezek_input* input = nullptr;
  ASSERT_EQ(dezek_input_memory(damaged.data(), damaged.size(), "damaged.zek", &input), DEZEK_OK);

  // Strictly, the junk in front is no archive.
  EXPECT_EQ(dezek_extract_input(input, nullptr, nullptr), DEZEK_ERROR_NOT_AN_ARCHIVE);

  const fs::path out = dir_ / "out";
  Told told{out, {}, {}, {}, {}, {}};
  dezek_extract_options options{};
  options.struct_size = sizeof options;
  options.user = &told;
  options.destination = out.c_str();
  options.tolerate_damage = 1;
  options.remove_damaged = 1;
  options.on_damage = tell_damage;
  options.on_file = tell_file;
  dezek_extract_summary summary{};
  summary.struct_size = sizeof summary;
  ASSERT_EQ(dezek_extract_input(input, &options, &summary), DEZEK_OK) << dezek_last_error();
  // The next lines index the first two reports, so fewer must stop the test here. More may follow,
  // as one flipped bit can lead to several reports.
  ASSERT_GE(told.damage.size(), 2u);
  EXPECT_EQ(told.damage[0].kind, DEZEK_DAMAGE_DATA_BEFORE_ARCHIVE);
  EXPECT_EQ(told.damage[0].offset, 0);
  EXPECT_EQ(told.damage[0].length, static_cast<int64_t>(junk.size()));
  EXPECT_EQ(told.damage[0].struct_size, sizeof(dezek_damage));
  EXPECT_EQ(told.damage[1].kind, DEZEK_DAMAGE_UNREADABLE);
  for (const std::string& name : told.damage_names) EXPECT_EQ(name, "damaged.zek");
  // With the junk and one unreadable stretch told, for example, the callback has two reports and
  // the summary says 1.
  EXPECT_EQ(summary.damage, static_cast<long>(told.damage.size()) - 1)
      << "data before the archive not counted";
  for (const std::string& name : untouched) {
    const std::string host = slash_path(name);
    EXPECT_EQ(told.outcomes[host], DEZEK_OUTCOME_OK) << host;
    const auto placed = std::find_if(set.files.begin(), set.files.end(),
                                     [&](const builder::PlacedFile& file) { return file.name == name; });
    EXPECT_EQ(read_file(out / host), placed->content) << host;
  }
  EXPECT_FALSE(fs::exists(out / "dir" / "file5.txt")) << "nothing damaged is left";

  // The listing keeps the same damage.
  dezek_open_options open{};
  open.struct_size = sizeof open;
  // Tolerance belongs to the call and not to the input, so it has to be asked for again here.
  open.tolerate_damage = 1;
  dezek_listing* listing = nullptr;
  ASSERT_EQ(dezek_list(input, &open, &listing), DEZEK_OK);
  // Unlike summary.damage, this count takes in the data before the archive, so it equals the
  // number of callback reports and the two can be compared index by index.
  ASSERT_EQ(dezek_listing_damage_count(listing), told.damage.size());
  for (std::size_t i = 0; i < told.damage.size(); ++i) {
    dezek_damage listed{};
    listed.struct_size = sizeof listed;
    ASSERT_EQ(dezek_listing_damage(listing, i, &listed), DEZEK_OK);
    EXPECT_EQ(listed.kind, told.damage[i].kind);
    EXPECT_EQ(listed.offset, told.damage[i].offset);
    EXPECT_EQ(listed.length, told.damage[i].length);
    EXPECT_STREQ(listed.volume_name, "damaged.zek");
    EXPECT_EQ(listed.lost_path, told.lost_paths[i]);
  }
  EXPECT_EQ(dezek_listing_main_header_intact(listing), 1);
  // Damaged entries whose headers can still be read may be listed too, so the untouched files are
  // only a lower bound.
  EXPECT_GE(dezek_listing_count(listing), untouched.size());
  dezek_listing_free(listing);

  // Salvage: a sound archive of the survivors.
  struct Salvaged {
    std::map<std::string, int> entries;
  } salvaged;
  dezek_salvage_options salvage{};
  salvage.struct_size = sizeof salvage;
  salvage.user = &salvaged;
  salvage.on_entry = [](void* user, const char* path, int kept) {
    static_cast<Salvaged*>(user)->entries[path] = kept;
  };
  dezek_salvage_summary result{};
  result.struct_size = sizeof result;
  const std::string fresh = path("fresh.zek");
  ASSERT_EQ(dezek_salvage(input, fresh.c_str(), &salvage, &result), DEZEK_OK) << dezek_last_error();
  EXPECT_EQ(result.result, DEZEK_SALVAGE_WRITTEN);
  // The callback reports entries left out as well as those kept, so both counts together match the
  // paths recorded.
  EXPECT_EQ(result.kept + result.left_out, static_cast<long>(salvaged.entries.size()));
  for (const std::string& name : untouched) EXPECT_EQ(salvaged.entries[slash_path(name)], 1) << name;
  // Salvaging again over it is refused unless overwrite says so.
  ASSERT_EQ(dezek_salvage(input, fresh.c_str(), nullptr, &result), DEZEK_OK);
  EXPECT_EQ(result.result, DEZEK_SALVAGE_OUTPUT_EXISTS);

  dezek_input* sound = nullptr;
  ASSERT_EQ(dezek_input_path(fresh.c_str(), &sound), DEZEK_OK);
  // Clearing the totals of the earlier extraction also clears struct_size, which is why it is set
  // again.
  summary = {};
  summary.struct_size = sizeof summary;
  // Tolerance stays off here, so the fresh archive has to pass the strict reading that turned the
  // damaged one away.
  dezek_extract_options test{};
  test.struct_size = sizeof test;
  test.flags = DEZEK_EXTRACT_TEST;
  ASSERT_EQ(dezek_extract_input(sound, &test, &summary), DEZEK_OK);
  EXPECT_EQ(summary.files, result.kept);
  EXPECT_EQ(summary.errors, 0);
  dezek_input_free(sound);
  dezek_input_free(input);
}

}  // namespace
}  // namespace dezek::library_test
