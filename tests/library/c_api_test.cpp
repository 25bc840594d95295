// The C interface: the same reading and extraction through plain functions,
// with errors as negative codes and null pointers refused.
#include <cstring>
#include <ctime>
#include <functional>
#include <set>

#include "archive/format.h"
#include "dezek/dezek.h"
#include "library_fixture.h"

namespace dezek::library_test {
namespace {

using builder::directory_entry;
using builder::dos_time;
using builder::packed_file;
using builder::stored_file;
using builder::to_bytes;

// Gives the tests one archive of four entries: a folder, a stored Unix file, a packed file and a
// stored file with a wrong checksum. Extraction therefore counts three files and one error.
// Several tests also rely on the order of the entries.
class CApiTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    PackerState packer;
    packed_ = sample_content(100000, 90);
    builder::FileEntry unix_file = stored_file("docs\\unix.txt", to_bytes("from unix\n"));
    unix_file.host_os = HOST_OS_UNIX;
    // Octal Unix mode: 0100000 marks a regular file and 0600 lets only the owner read and write.
    unix_file.attributes = 0100600;
    // MS-DOS times count seconds in steps of two, so an even second comes back unchanged.
    unix_file.file_time = dos_time(2010, 6, 15, 8, 30, 10);
    bad_ = to_bytes("damaged data");
    builder::FileEntry bad = stored_file("bad.txt", bad_);
    // One flipped bit in the stored checksum leaves the data itself whole: a reader can still
    // deliver all 12 bytes, and only the final check fails.
    bad.file_crc ^= 0x80000000u;
    archive_ = write_archive("c.zek", {directory_entry("docs"), unix_file,
                                       packed_file("docs\\packed.bin", packed_, packer, false), bad});
  }

  // Reads the current entry from where it stands to its end, at most `chunk` bytes at a time. A
  // negative result fails the test and also ends the loop, so an error cannot make it spin.
  Bytes read_rest_c(dezek_archive* archive, std::size_t chunk) {
    Bytes out;
    std::vector<uint8_t> buffer(chunk);
    for (;;) {
      const long n = dezek_read(archive, buffer.data(), buffer.size());
      EXPECT_GE(n, 0);
      if (n <= 0) break;
      EXPECT_LE(static_cast<std::size_t>(n), chunk);
      out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
  }

  Bytes packed_, bad_;
  std::string archive_;
};

TEST_F(CApiTest, ReadsEntriesAndTheirData) {
  dezek_archive* archive = nullptr;
  ASSERT_EQ(dezek_open(archive_.c_str(), &archive), DEZEK_OK);
  ASSERT_NE(archive, nullptr);

  // The damaged file is expected with its full data and data_ok 0: a wrong checksum is told after
  // the data and does not make reading fail. The host system 3 is what the fixture wrote as
  // HOST_OS_UNIX.
  const struct {
    const char* name;
    uint32_t size;
    uint8_t host_os;
    uint32_t attributes;
    uint8_t folder;
    Bytes data;
    int data_ok;
  } expected[] = {
      {"docs", 0, 0, ATTR_DIRECTORY, 1, {}, 1},
      {"docs\\unix.txt", 10, 3, 0100600, 0, to_bytes("from unix\n"), 1},
      {"docs\\packed.bin", 100000, 0, ATTR_ARCHIVE, 0, packed_, 1},
      {"bad.txt", 12, 0, ATTR_ARCHIVE, 0, bad_, 0},
  };
  for (const auto& want : expected) {
    SCOPED_TRACE(want.name);
    dezek_entry entry{};
    ASSERT_EQ(dezek_next(archive, &entry), 1);
    ASSERT_NE(entry.name, nullptr);
    EXPECT_STREQ(entry.name, want.name);
    EXPECT_EQ(entry.size, want.size);
    EXPECT_EQ(entry.host_os, want.host_os);
    EXPECT_EQ(entry.attributes, want.attributes);
    EXPECT_EQ(entry.folder, want.folder);
    EXPECT_EQ(entry.version, 15);
    EXPECT_EQ(entry.encrypted, 0);
    EXPECT_EQ(entry.split, 0);
    EXPECT_EQ(entry.header_intact, 1);
    // 100000 bytes are not a multiple of 333 (300 pieces leave 100), so the packed file also tests
    // a last piece shorter than the buffer. The verdict is asked for only after this, once the
    // whole content has been read.
    EXPECT_EQ(read_rest_c(archive, 333), want.data);
    EXPECT_EQ(dezek_data_ok(archive), want.data_ok);
  }
  dezek_entry entry{};
  // The end of the archive is 0, apart from both 1 for an entry and the negative error codes.
  EXPECT_EQ(dezek_next(archive, &entry), 0);
  dezek_close(archive);
}

// Walks the C and the C++ reader side by side over the same archive. No data is read in between,
// so dezek_next must also get past the unread data of each file.
TEST_F(CApiTest, EntryFieldsMatchTheCppEntry) {
  Archive cpp(archive_);
  dezek_archive* archive = nullptr;
  ASSERT_EQ(dezek_open(archive_.c_str(), &archive), DEZEK_OK);
  dezek_entry entry{};
  // The C++ reader sets the pace: a C reader that ends early fails inside the loop, and one that
  // has entries left over fails at the check after it.
  while (const Entry* want = cpp.next()) {
    SCOPED_TRACE(want->name);
    ASSERT_EQ(dezek_next(archive, &entry), 1);
    EXPECT_EQ(entry.name, want->name);
    EXPECT_EQ(entry.size, want->size);
    EXPECT_EQ(entry.packed_size, want->packed_size);
    EXPECT_EQ(entry.crc32, want->crc32);
    EXPECT_EQ(entry.dos_time, want->dos_time);
    EXPECT_EQ(entry.attributes, want->attributes);
    EXPECT_EQ(entry.host_os, want->host_os);
    EXPECT_EQ(entry.method, want->method);
    EXPECT_EQ(entry.version, want->version);
    EXPECT_EQ(entry.folder, want->folder);
  }
  EXPECT_EQ(dezek_next(archive, &entry), 0);
  dezek_close(archive);
}

TEST_F(CApiTest, ExtractsWithFlagsAndCounts) {
  // Without flags the stored folders are kept, the flat flag drops them from the paths, and the
  // test flag writes nothing, also when joined with the flat one. The damaged file is among those
  // written, since it is kept by default.
  const struct {
    int flags;
    std::set<std::string> written;
  } cases[] = {
      {0, {"docs/unix.txt", "docs/packed.bin", "bad.txt"}},
      {DEZEK_EXTRACT_FLAT, {"unix.txt", "packed.bin", "bad.txt"}},
      {DEZEK_EXTRACT_TEST, {}},
      {DEZEK_EXTRACT_TEST | DEZEK_EXTRACT_FLAT, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const fs::path out = dir_ / "out";
    // Files left by the case before would otherwise be counted as written by this one.
    fs::remove_all(out);
    // Starting from -1 shows that the call really set the counts, as neither may be negative.
    long files = -1;
    long errors = -1;
    ASSERT_EQ(dezek_extract(archive_.c_str(), out.c_str(), c.flags, &files, &errors), DEZEK_OK);
    // The folder entry is not counted, but the damaged file is, and it is also the one error. The
    // counts are the same when nothing is written.
    EXPECT_EQ(files, 3);
    EXPECT_EQ(errors, 1);
    std::set<std::string> written;
    // A test run may leave no output folder at all, and iterating over a missing one would throw.
    if (fs::exists(out)) {
      for (const auto& item : fs::recursive_directory_iterator(out)) {
        if (item.is_regular_file()) written.insert(fs::relative(item.path(), out).string());
      }
    }
    EXPECT_EQ(written, c.written);
    if (!c.written.empty()) {
      const std::string packed = (c.flags & DEZEK_EXTRACT_FLAT) ? "packed.bin" : "docs/packed.bin";
      EXPECT_EQ(read_file(out / packed), packed_);
    }
  }
  // The counts are optional.
  EXPECT_EQ(dezek_extract(archive_.c_str(), (dir_ / "again").c_str(), DEZEK_EXTRACT_TEST, nullptr, nullptr),
            DEZEK_OK);
}

TEST_F(CApiTest, FailuresAreNegativeCodesWithText) {
  const std::string text = write("text.zek", to_bytes("not an archive, only words"));
  const std::string missing = path("missing.zek");
  const struct {
    std::string path;
    int code;
  } cases[] = {{text, DEZEK_ERROR_NOT_AN_ARCHIVE}, {missing, DEZEK_ERROR_OPEN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Its address gives the handle a value other than null, so a failed open that left the handle
    // alone would be noticed below.
    int sentinel = 0;
    dezek_archive* archive = reinterpret_cast<dezek_archive*>(&sentinel);  // must be overwritten
    EXPECT_EQ(dezek_open(c.path.c_str(), &archive), c.code);
    EXPECT_EQ(archive, nullptr);
    long files = -1;
    // Extraction opens the archive by itself and must report the same code as dezek_open for the
    // same path.
    EXPECT_EQ(dezek_extract(c.path.c_str(), (dir_ / "out").c_str(), 0, &files, nullptr), c.code);
  }

  std::set<std::string> texts;
  // DEZEK_ERROR_ARGUMENT is the lowest code, so the loop runs through the whole range up to -1.
  // The set drops repeated texts, so 14 entries mean that no two codes share one.
  for (int code = DEZEK_ERROR_ARGUMENT; code < 0; ++code) {
    const char* description = dezek_error_text(code);
    ASSERT_NE(description, nullptr);
    EXPECT_STRNE(description, "") << code;
    texts.insert(description);
  }
  EXPECT_EQ(texts.size(), 14u) << "each code says something of its own";
  // Values outside the range of errors, above it or below it, must still give a text that can be
  // printed.
  for (const int code : {int{DEZEK_OK}, 1, -15, -1000}) {
    ASSERT_NE(dezek_error_text(code), nullptr);
    EXPECT_STRNE(dezek_error_text(code), "") << code;
  }
}

TEST_F(CApiTest, NullPointersAreRefused) {
  dezek_archive* archive = nullptr;
  ASSERT_EQ(dezek_open(archive_.c_str(), &archive), DEZEK_OK);
  dezek_entry entry{};
  uint8_t buffer[8];
  // The live handle is passed as the output on purpose: a refused argument must leave it alone, or
  // the reads at the end of this test would have no archive. A path that cannot be opened, by
  // contrast, sets the handle to null.
  EXPECT_EQ(dezek_open(nullptr, &archive), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_open(archive_.c_str(), nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_next(nullptr, &entry), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_next(archive, nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_read(nullptr, buffer, sizeof buffer), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_extract(nullptr, dir_.c_str(), DEZEK_EXTRACT_TEST, nullptr, nullptr), DEZEK_ERROR_ARGUMENT);
  // This function returns a verdict and not a code, so null counts as data that is not good.
  EXPECT_EQ(dezek_data_ok(nullptr), 0);
  dezek_close(nullptr);

  dezek_input* input = nullptr;
  ASSERT_EQ(dezek_input_path(archive_.c_str(), &input), DEZEK_OK);
  dezek_archive* other = nullptr;
  dezek_listing* listing = nullptr;
  dezek_entry_info info{};
  // Set so that the null pointer is the only reason for a refusal; a size of 0 would be refused as
  // well.
  info.struct_size = sizeof info;
  // A lambda without captures turns into the plain function pointer that a C callback has to be.
  const auto opener = [](void*, const char*, dezek_stream*) { return -1; };
  EXPECT_EQ(dezek_input_path(nullptr, &input), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_input_path(archive_.c_str(), nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_input_memory(nullptr, 5, "x", &input), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_input_streams(nullptr, opener, nullptr, &input), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_input_streams("x", nullptr, nullptr, &input), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_open_input(nullptr, nullptr, &other), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_open_input(input, nullptr, nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_extract_input(nullptr, nullptr, nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_list(nullptr, nullptr, &listing), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_list(input, nullptr, nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_salvage(input, nullptr, nullptr, nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_entry_details(nullptr, &info), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_entry_details(archive, nullptr), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_find(archive, nullptr, &info), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(dezek_listing_entry(nullptr, 0, &info), DEZEK_ERROR_ARGUMENT);
  // Describes the refused call just above, so it is asked for before any other call. No system
  // call failed, hence the system error of 0.
  EXPECT_STREQ(dezek_last_error(), "a required pointer is null");
  EXPECT_EQ(dezek_last_system_error(), 0);
  // Functions that have no error code to return answer null with a neutral value: no entries, no
  // name, not stopped, not solid. Freeing null does nothing.
  EXPECT_EQ(dezek_listing_count(nullptr), 0u);
  EXPECT_EQ(dezek_listing_volume(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(dezek_listing_stopped(nullptr), DEZEK_OK);
  EXPECT_EQ(dezek_solid(nullptr), 0);
  dezek_listing_free(nullptr);
  dezek_input_free(nullptr);
  dezek_input_free(input);

  // None of that disturbed the archive.
  ASSERT_EQ(dezek_next(archive, &entry), 1);
  // The first entry is the folder, so it takes a second step to reach one with data.
  ASSERT_EQ(dezek_next(archive, &entry), 1);
  EXPECT_STREQ(entry.name, "docs\\unix.txt");
  // The refused read must not use up any data: the next line still gets all 10 bytes, in pieces of
  // at most 3.
  EXPECT_EQ(dezek_read(archive, nullptr, sizeof buffer), DEZEK_ERROR_ARGUMENT);
  EXPECT_EQ(read_rest_c(archive, 3), to_bytes("from unix\n"));
  EXPECT_EQ(dezek_data_ok(archive), 1);
  dezek_close(archive);
}

// No data is the one error after which the archive goes on; any other
// leaves it good only for closing.
TEST_F(CApiTest, NoDataLeavesTheArchiveUsableOtherErrorsDoNot) {
  // Only the flag is set and the bytes stay plain, so the header alone has to make the reader
  // withhold the data.
  builder::FileEntry locked = stored_file("locked.txt", to_bytes("secret"));
  locked.flags |= FILE_FLAG_ENCRYPTED;
  builder::FileEntry later = stored_file("later.txt", to_bytes("later"));
  // The entries the fixture reads back ask for version 15; one that asks for 29 is listed, but its
  // data is not given out.
  later.unpack_version = 29;
  const std::string plain =
      write_archive("plain.zek", {locked, later, stored_file("open.txt", to_bytes("open"))});
  dezek_archive* archive = nullptr;
  ASSERT_EQ(dezek_open(plain.c_str(), &archive), DEZEK_OK);
  uint8_t buffer[16];
  dezek_entry entry{};
  EXPECT_EQ(dezek_read(archive, buffer, sizeof buffer), DEZEK_ERROR_NO_DATA) << "no entry yet";
  for (const char* name : {"locked.txt", "later.txt"}) {
    ASSERT_EQ(dezek_next(archive, &entry), 1);
    EXPECT_STREQ(entry.name, name);
    EXPECT_EQ(dezek_read(archive, buffer, sizeof buffer), DEZEK_ERROR_NO_DATA);
  }
  ASSERT_EQ(dezek_next(archive, &entry), 1);
  EXPECT_STREQ(entry.name, "open.txt");
  EXPECT_EQ(read_rest_c(archive, 16), to_bytes("open"));
  dezek_close(archive);

  const std::vector<builder::FileEntry> pieces =
      split_pieces(stored_file("split.bin", sample_content(5000, 91)), {1000});
  // Only the first piece is written to disk, so reading must run into a volume that cannot be had.
  const std::string first = write_archive("arc.zek", {pieces[0]}, MAIN_FLAG_VOLUME);
  ASSERT_EQ(dezek_open(first.c_str(), &archive), DEZEK_OK);
  ASSERT_EQ(dezek_next(archive, &entry), 1);
  EXPECT_EQ(entry.split, 1);
  long n = 0;
  // The loop has no body because only the result that ends it matters: n keeps the error code for
  // the check below, where 0 would mean a normal end.
  while ((n = dezek_read(archive, buffer, sizeof buffer)) > 0) {
  }
  EXPECT_EQ(n, DEZEK_ERROR_VOLUME_DECLINED);
  // After that error the archive answers further steps and reads with the same code, and the entry
  // cut short does not count as good.
  EXPECT_EQ(dezek_next(archive, &entry), DEZEK_ERROR_USED_UP);
  EXPECT_EQ(dezek_read(archive, buffer, sizeof buffer), DEZEK_ERROR_USED_UP);
  EXPECT_EQ(dezek_data_ok(archive), 0);
  dezek_close(archive);

  long files = -1;
  EXPECT_EQ(dezek_extract(first.c_str(), (dir_ / "out").c_str(), DEZEK_EXTRACT_TEST, &files, nullptr),
            DEZEK_ERROR_VOLUME_DECLINED);
}

TEST_F(CApiTest, TheCurrentEntryInFullAndItsDate) {
  // The escape \x9B ends at the dot, which is not a hexadecimal digit. It stands for one byte,
  // whose meaning depends on the code page.
  builder::FileEntry dos_name = stored_file("CAF\x9B.TXT", to_bytes("dos"));
  // The month field is four bits wide, so it can hold 13 although no calendar has it.
  dos_name.file_time = dos_time(2011, 13, 1, 0, 0);  // month 13: no real date
  const std::string archive = write_archive("full.zek", {directory_entry("docs"), dos_name});
  dezek_input* input = nullptr;
  ASSERT_EQ(dezek_input_path(archive_.c_str(), &input), DEZEK_OK);
  dezek_archive* reader = nullptr;
  ASSERT_EQ(dezek_open_input(input, nullptr, &reader), DEZEK_OK);
  dezek_input_free(input);  // the archive does not need it any more
  dezek_entry_info info{};
  info.struct_size = sizeof info;
  EXPECT_EQ(dezek_entry_details(reader, &info), DEZEK_ERROR_NO_DATA) << "no entry yet";
  EXPECT_EQ(dezek_solid(reader), 0);

  // Slashes match the stored backslashes. The search moves the reader on to the entry it finds,
  // past the folder in front.
  ASSERT_EQ(dezek_find(reader, "docs/unix.txt", &info), 1);
  EXPECT_STREQ(info.name, "docs\\unix.txt");
  EXPECT_STREQ(info.path, "docs/unix.txt");
  // The stored name comes with its length, so it is compared by that and not up to a terminating
  // zero.
  EXPECT_EQ(std::string(info.stored_name, info.stored_name_length), "docs\\unix.txt");
  EXPECT_EQ(info.host_os, 3);
  EXPECT_EQ(info.attributes, 0100600u);
  EXPECT_EQ(info.size, 10u);
  // The file is stored without compression, so both sizes are the same.
  EXPECT_EQ(info.packed_size, 10u);
  EXPECT_EQ(info.readable, 1);
  EXPECT_EQ(info.volume, 0u);
  EXPECT_GT(info.offset, 0);
  EXPECT_EQ(info.has_date, 1);
  EXPECT_EQ(info.date.year, 2010);
  EXPECT_EQ(info.date.month, 6);
  EXPECT_EQ(info.date.day, 15);
  EXPECT_EQ(info.date.hour, 8);
  EXPECT_EQ(info.date.minute, 30);
  EXPECT_EQ(info.date.second, 10);
  // MS-DOS times carry no zone and are taken as local time. The tm fields count years from 1900
  // and months from 0, so 110 and 5 mean June 2010; -1 leaves it to mktime whether summer time
  // applies.
  std::tm local{};
  local.tm_year = 110;
  local.tm_mon = 5;
  local.tm_mday = 15;
  local.tm_hour = 8;
  local.tm_min = 30;
  local.tm_sec = 10;
  local.tm_isdst = -1;
  EXPECT_EQ(info.modified, static_cast<int64_t>(std::mktime(&local)));
  dezek_entry_info again{};
  again.struct_size = sizeof again;
  ASSERT_EQ(dezek_entry_details(reader, &again), DEZEK_OK);
  // Comparing the raw bytes includes the string pointers, so asking again must hand out the same
  // strings. Both structs start zeroed, which keeps padding from making a difference.
  EXPECT_EQ(std::memcmp(&again, &info, sizeof info), 0);
  // The search only goes forward from the current entry, so the file it stands on is not found
  // again. The output may be null here.
  EXPECT_EQ(dezek_find(reader, "docs\\unix.txt", nullptr), 0) << "already passed";
  dezek_close(reader);

  // An MS-DOS name through the code page asked for, and a date that is
  // none.
  const struct {
    const char* code_page;
    // Byte 0x9B is the cent sign in code page 437 and an o with a stroke in 850; without a code
    // page the result is the one of 437.
    const char* path;
  } pages[] = {{nullptr, "caf\u00a2.txt"}, {"850", "caf\u00f8.txt"}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.path);
    ASSERT_EQ(dezek_input_path(archive.c_str(), &input), DEZEK_OK);
    dezek_open_options options{};
    options.struct_size = sizeof options;
    options.code_page = page.code_page;
    ASSERT_EQ(dezek_open_input(input, &options, &reader), DEZEK_OK);
    // Found though the stored name is in capitals: the case of ASCII letters makes no difference
    // here, while the raw byte must match.
    ASSERT_EQ(dezek_find(reader, "caf\x9b.txt", &info), 1);
    EXPECT_STREQ(info.path, page.path);
    EXPECT_EQ(std::string(info.stored_name, info.stored_name_length), "CAF\x9B.TXT");
    EXPECT_EQ(info.has_date, 0);
    EXPECT_EQ(info.modified, 0);
    dezek_close(reader);
    dezek_input_free(input);
  }

  const builder::PlacedSet solid = builder::placed_set(true, 1);
  const std::string solid_path = write("solid.zek", solid.volumes[0]);
  ASSERT_EQ(dezek_open(solid_path.c_str(), &reader), DEZEK_OK);
  EXPECT_EQ(dezek_solid(reader), 1);
  dezek_close(reader);
}

TEST_F(CApiTest, DatesNamesAndCodePages) {
  // The year field has seven bits, so the range is 1980 to 1980 + 127 = 2107, and 58 is the last
  // second that can be stored. 29 February is real in 2024 but not in 2023, and a value of 0 has
  // month 0 and day 0.
  const struct {
    uint32_t dos_time;
    int real;
    dezek_date_time parts;
  } dates[] = {
      {dos_time(1980, 1, 1, 0, 0, 0), 1, {1980, 1, 1, 0, 0, 0}},
      {dos_time(2107, 12, 31, 23, 59, 58), 1, {2107, 12, 31, 23, 59, 58}},
      {dos_time(2024, 2, 29, 12, 0, 0), 1, {2024, 2, 29, 12, 0, 0}},
      {dos_time(2023, 2, 29, 12, 0, 0), 0, {}},
      {dos_time(2011, 13, 1, 0, 0, 0), 0, {}},
      {dos_time(2011, 5, 1, 24, 0, 0), 0, {}},
      {0, 0, {}},
  };
  for (const auto& d : dates) {
    SCOPED_TRACE(d.dos_time);
    dezek_date_time parts{-1, -1, -1, -1, -1, -1};
    int64_t moment = -1;
    EXPECT_EQ(dezek_dos_time_parts(d.dos_time, &parts), d.real);
    EXPECT_EQ(dezek_dos_time_to_unix(d.dos_time, &moment), d.real);
    if (d.real) {
      EXPECT_EQ(std::memcmp(&parts, &d.parts, sizeof parts), 0);
      // Even the earliest date, in 1980, lies after 1970, from which Unix time counts.
      EXPECT_GT(moment, 0);
    } else {
      EXPECT_EQ(moment, -1) << "left alone";
    }
  }

  char buffer[16];
  // Returns the length of the whole name without its terminating zero, whether or not it fits:
  // "arc.z00" has 7 characters.
  EXPECT_EQ(dezek_next_volume_name("arc.zek", buffer, sizeof buffer), 7u);
  EXPECT_STREQ(buffer, "arc.z00");
  // A buffer of 4 takes 3 characters and the terminating zero, so a result not below the buffer's
  // size tells that the name was cut.
  EXPECT_EQ(dezek_next_volume_name("arc.z00", buffer, 4), 7u) << "did not fit";
  EXPECT_STREQ(buffer, "arc");
  EXPECT_EQ(dezek_next_volume_name("arc.zek", nullptr, 0), 7u);
  EXPECT_EQ(dezek_next_volume_name(nullptr, buffer, sizeof buffer), 0u);

  EXPECT_EQ(dezek_code_page_usable("437"), 1);
  EXPECT_EQ(dezek_code_page_usable("no such page"), 0);
  // As an option, null means the default page; asked about here, it is not the name of any page.
  EXPECT_EQ(dezek_code_page_usable(nullptr), 0);
}

// A caller built against an older header gives a smaller struct_size: the
// library writes nothing past it (a canary there stays whole), and reads
// none of the options past it.  A newer caller's larger struct keeps what
// lies past today's fields.
TEST_F(CApiTest, GrowableStructsStayWithinTheCallersSize) {
  const builder::PlacedSet set = builder::placed_set(false, 1);
  // Bytes in front of the marker make one archive serve both ways: a tolerant reader lists it with
  // one damage, a strict one says that it is not an archive.
  Bytes shifted = to_bytes("junk in front");
  shifted.insert(shifted.end(), set.volumes[0].begin(), set.volumes[0].end());
  dezek_input* plain = nullptr;
  dezek_input* junk = nullptr;
  ASSERT_EQ(dezek_input_path(archive_.c_str(), &plain), DEZEK_OK);
  ASSERT_EQ(dezek_input_memory(shifted.data(), shifted.size(), "shifted.zek", &junk), DEZEK_OK);
  dezek_archive* archive = nullptr;
  ASSERT_EQ(dezek_open_input(plain, nullptr, &archive), DEZEK_OK);
  dezek_entry entry{};
  // Entry details need a current entry; this step makes it the folder "docs", which the first case
  // looks for.
  ASSERT_EQ(dezek_next(archive, &entry), 1);
  dezek_open_options tolerant{};
  tolerant.struct_size = sizeof tolerant;
  tolerant.tolerate_damage = 1;
  dezek_listing* listing = nullptr;
  ASSERT_EQ(dezek_list(junk, &tolerant, &listing), DEZEK_OK);
  ASSERT_EQ(dezek_listing_damage_count(listing), 1u);
  // The salvage case runs once for each size and once more with size 0, so a counter gives each
  // run a new output name.
  int salvaged = 0;

  const struct {
    const char* what;
    std::size_t full;
    // The offset of a field is the size of the struct as it was before that field and those after
    // it were added.
    std::size_t old_size;  // as an older header had it
    std::function<int(void*)> call;
    std::function<void(const void*)> check;  // what lies within the old size is written
  } cases[] = {
      {"entry details", sizeof(dezek_entry_info), offsetof(dezek_entry_info, size),
       [&](void* out) { return dezek_entry_details(archive, static_cast<dezek_entry_info*>(out)); },
       [](const void* out) { EXPECT_STREQ(static_cast<const dezek_entry_info*>(out)->path, "docs"); }},
      {"a listed entry", sizeof(dezek_entry_info), offsetof(dezek_entry_info, packed_size),
       [&](void* out) { return dezek_listing_entry(listing, 1, static_cast<dezek_entry_info*>(out)); },
       [](const void* out) { EXPECT_EQ(static_cast<const dezek_entry_info*>(out)->size, 2200u); }},
      {"listed damage", sizeof(dezek_damage), offsetof(dezek_damage, volume_name),
       [&](void* out) { return dezek_listing_damage(listing, 0, static_cast<dezek_damage*>(out)); },
       [](const void* out) {
         EXPECT_EQ(static_cast<const dezek_damage*>(out)->kind, DEZEK_DAMAGE_DATA_BEFORE_ARCHIVE);
       }},
      {"extract summary", sizeof(dezek_extract_summary), offsetof(dezek_extract_summary, broken_headers),
       [&](void* out) {
         dezek_extract_options test{};
         test.struct_size = sizeof test;
         test.flags = DEZEK_EXTRACT_TEST;
         return dezek_extract_input(plain, &test, static_cast<dezek_extract_summary*>(out));
       },
       [](const void* out) { EXPECT_EQ(static_cast<const dezek_extract_summary*>(out)->errors, 1); }},
      {"salvage summary", sizeof(dezek_salvage_summary), offsetof(dezek_salvage_summary, kept),
       [&](void* out) {
         const std::string fresh = path("salvaged" + std::to_string(salvaged++) + ".zek");
         return dezek_salvage(plain, fresh.c_str(), nullptr, static_cast<dezek_salvage_summary*>(out));
       },
       [](const void* out) {
         EXPECT_EQ(static_cast<const dezek_salvage_summary*>(out)->result, DEZEK_SALVAGE_WRITTEN);
       }},
  };
  constexpr std::size_t room = 64;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One size is smaller than today's struct and one is 32 bytes larger, for a caller from before
    // and one from after this library.
    for (const std::size_t size : {c.old_size, c.full + room / 2}) {
      SCOPED_TRACE(size);
      // Raw bytes stand in for the struct, so they need its alignment, and 64 bytes more to catch
      // writes past the end. The assertion below checks that the other structs fit as well.
      alignas(std::max_align_t) unsigned char bytes[sizeof(dezek_entry_info) + room];
      ASSERT_LE(c.full + room, sizeof bytes);
      std::memset(bytes, 0xA5, sizeof bytes);
      // Works because struct_size is the first field of these structs; everything behind it keeps
      // the canary value.
      std::memcpy(bytes, &size, sizeof size);
      ASSERT_EQ(c.call(bytes), DEZEK_OK) << dezek_last_error();
      std::size_t kept = 0;
      std::memcpy(&kept, bytes, sizeof kept);
      EXPECT_EQ(kept, size) << "struct_size is the caller's";
      c.check(bytes);
      // The library may fill only what both sides know: up to the old size for an older caller, up
      // to today's size for a newer one. From there on each byte must still be 0xA5.
      const std::size_t written = std::min(size, c.full);
      for (std::size_t i = written; i < sizeof bytes; ++i) ASSERT_EQ(bytes[i], 0xA5) << "byte " << i;
      // What the old size holds is written whole, past struct_size itself.
      EXPECT_FALSE(
          std::all_of(bytes + sizeof size, bytes + written, [](unsigned char b) { return b == 0xA5; }));
    }
    // And a size of 0 is a caller's mistake.
    alignas(std::max_align_t) unsigned char zero[sizeof(dezek_entry_info) + room] = {};
    EXPECT_EQ(c.call(zero), DEZEK_ERROR_ARGUMENT);
  }
  dezek_listing_free(listing);
  dezek_close(archive);

  // Options past the caller's size are not read: an unusable code page,
  // removal of damaged files, a callback that must not be called.
  dezek_extract_options options{};
  // Ends the struct just before remove_damaged. The destination lies within that size and is still
  // followed, as the check for bad.txt shows.
  options.struct_size = offsetof(dezek_extract_options, remove_damaged);
  // The options keep only a pointer to the text, so the string needs a name and has to outlive the
  // calls.
  const std::string old_destination = path("old");
  options.destination = old_destination.c_str();
  options.remove_damaged = 1;
  options.code_page = "no such page";
  options.on_file = [](void*, const dezek_entry_info*, const char*, int) {
    ADD_FAILURE() << "on_file called";
  };
  EXPECT_EQ(dezek_extract_input(plain, &options, nullptr), DEZEK_OK) << dezek_last_error();
  EXPECT_TRUE(fs::exists(dir_ / "old" / "bad.txt")) << "a damaged file is kept by default";
  // The same options at full size: now the code page is read and refused, which shows that the
  // first call passed only because of its size. The callback is removed because calling it would
  // fail the test.
  options.struct_size = sizeof options;
  options.on_file = nullptr;
  EXPECT_EQ(dezek_extract_input(plain, &options, nullptr), DEZEK_ERROR_CODE_PAGE);

  dezek_open_options open{};
  open.struct_size = offsetof(dezek_open_options, code_page);
  open.code_page = "no such page";
  open.tolerate_damage = 1;
  ASSERT_EQ(dezek_open_input(plain, &open, &archive), DEZEK_OK);
  dezek_close(archive);
  // tolerate_damage is set but lies past the given size too, so the junk in front is not forgiven.
  EXPECT_EQ(dezek_list(junk, &open, &listing), DEZEK_ERROR_NOT_AN_ARCHIVE) << "not tolerant";
  open.struct_size = sizeof open;
  EXPECT_EQ(dezek_open_input(plain, &open, &archive), DEZEK_ERROR_CODE_PAGE);
  EXPECT_EQ(archive, nullptr);
  dezek_input_free(plain);
  dezek_input_free(junk);
}

// Options whose struct_size is 0, as a caller who forgot to set it gives
// them, are refused: read within that size, every option would be ignored
// without a word.
TEST_F(CApiTest, OptionsOfSizeZeroAreRefused) {
  dezek_input* input = nullptr;
  ASSERT_EQ(dezek_input_path(archive_.c_str(), &input), DEZEK_OK);
  // Everything a call that took such options would write goes here.
  const fs::path here = dir_ / "here";
  fs::create_directory(here);
  const std::string destination = (here / "out").string();
  const std::string salvaged = (here / "salvaged.zek").string();
  // Zeroed and never given a struct_size, with one option set that a caller would miss if it were
  // ignored.
  dezek_open_options open{};
  open.tolerate_damage = 1;
  dezek_extract_options extract{};
  extract.destination = destination.c_str();
  extract.flags = DEZEK_EXTRACT_TEST;
  dezek_salvage_options salvage{};
  salvage.overwrite = 1;
  dezek_archive* archive = nullptr;
  dezek_listing* listing = nullptr;
  const struct {
    const char* what;
    std::function<int()> call;
  } cases[] = {
      {"open", [&] { return dezek_open_input(input, &open, &archive); }},
      {"list", [&] { return dezek_list(input, &open, &listing); }},
      {"extract", [&] { return dezek_extract_input(input, &extract, nullptr); }},
      {"salvage", [&] { return dezek_salvage(input, salvaged.c_str(), &salvage, nullptr); }},
  };
  // Options taken though ignored would extract into the current folder.
  const fs::path was = fs::current_path();
  fs::current_path(here);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), DEZEK_ERROR_ARGUMENT);
    // The text must name the field, which proves that the size was the reason and not some other
    // argument.
    EXPECT_NE(std::string(dezek_last_error()).find("struct_size"), std::string::npos) << dezek_last_error();
  }
  // The current folder belongs to the whole process, so it is put back before the results are
  // checked.
  fs::current_path(was);
  EXPECT_TRUE(fs::is_empty(here)) << "nothing written";
  EXPECT_EQ(archive, nullptr);
  EXPECT_EQ(listing, nullptr);
  dezek_close(archive);
  dezek_listing_free(listing);
  dezek_input_free(input);
}

// Read tolerantly, an entry the search past damage found and nothing bears
// out is told as a guess: here the member that holds a stored archive lost
// its header, and the file after it is found only by searching.
TEST_F(CApiTest, AnEntryFoundOnlyBySearchingIsUncertain) {
  // The inner archive is stored and not packed, so its own marker and headers stand readable
  // within the outer one, where a search could take them for entries.
  builder::ArchiveBuilder inner;
  inner.marker().main_header().file(stored_file("x.txt", to_bytes("inner")));
  const std::string outer = write_archive(
      "outer.zek", {stored_file("a.txt", to_bytes("alpha")), stored_file("inner.zek", inner.bytes),
                    stored_file("c.txt", to_bytes("charlie"))});
  // Returns the path and the uncertain mark of each entry, and apart from them the header offsets.
  // It checks with EXPECT because ASSERT only works in functions that return nothing, so the loop
  // itself has to guard against an archive that did not open.
  const auto read = [&](bool tolerant) {
    dezek_input* input = nullptr;
    EXPECT_EQ(dezek_input_path(outer.c_str(), &input), DEZEK_OK);
    dezek_open_options open{};
    open.struct_size = sizeof open;
    open.tolerate_damage = tolerant ? 1 : 0;
    dezek_archive* archive = nullptr;
    std::vector<std::pair<std::string, int>> seen;
    std::vector<int64_t> offsets;
    EXPECT_EQ(dezek_open_input(input, &open, &archive), DEZEK_OK) << dezek_last_error();
    dezek_entry entry{};
    while (archive != nullptr && dezek_next(archive, &entry) == 1) {
      dezek_entry_info info{};
      info.struct_size = sizeof info;
      EXPECT_EQ(dezek_entry_details(archive, &info), DEZEK_OK);
      seen.emplace_back(info.path, info.uncertain);
      offsets.push_back(info.offset);
    }
    dezek_close(archive);
    dezek_input_free(input);
    return std::make_pair(seen, offsets);
  };
  // The strict pass over the whole file proves that nothing is uncertain without damage, and gives
  // the offset at which to do the damage.
  const auto [sound, offsets] = read(false);
  ASSERT_EQ(sound, (std::vector<std::pair<std::string, int>>{{"a.txt", 0}, {"inner.zek", 0}, {"c.txt", 0}}));
  Bytes bytes = read_file(outer);
  // Clears the 32 fixed bytes and the 9 of the name "inner.zek", 41 in all, and leaves the data
  // behind them as it was.
  std::fill(bytes.begin() + offsets[1], bytes.begin() + offsets[1] + 32 + 9,
            uint8_t{0});  // inner.zek's header
  write("outer.zek", bytes);
  // The file before the damage stays certain and the one after it becomes a guess. x.txt from the
  // inner archive must not show up as an entry of the outer one.
  EXPECT_EQ(read(true).first, (std::vector<std::pair<std::string, int>>{{"a.txt", 0}, {"c.txt", 1}}));
}

}  // namespace
}  // namespace dezek::library_test
