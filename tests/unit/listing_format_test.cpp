/*
 * Pins the text of archive listing lines and the rounding of the ratio column. One test calls
 * packing_ratio with plain numbers; the others take the header built by entry(), change the fields
 * they care about and compare what format_entry returns, short or verbose, with literal text. A
 * shifted column therefore fails a test, except where only the digits are searched for.
 */
#include "driver/listing_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/format.h"
#include "zekbuild/archive_builder.h"

namespace dezek {
namespace {

TEST(PackingRatio, ScalesAboveTenThousandAndCapsAtOneHundred) {
  // The packed size comes first and the fraction is dropped: 4567 * 100 / 12345 is 36.99, so 36.
  EXPECT_EQ(packing_ratio(4567, 12345), 36);
  EXPECT_EQ(packing_ratio(10000, 40000), 25);
  EXPECT_EQ(packing_ratio(20000, 100000), 20);
  // A total under 100 with a packed size above ten thousand gives 0, not the cap that 150 of 100
  // reaches.
  EXPECT_EQ(packing_ratio(12345, 99), 0);
  EXPECT_EQ(packing_ratio(150, 100), 100);
  EXPECT_EQ(packing_ratio(5, 0), 0);
  // Sizes near 4 GiB do not overflow.
  EXPECT_EQ(packing_ratio(0xFFFFFFFFll, 0xFFFFFFFFll), 100);
  EXPECT_EQ(packing_ratio(3000000000ll, 4000000000ll), 75);
}

FileHeader entry() {
  FileHeader file;
  file.name = "docs\\readme.txt";
  file.unpacked_size = 12345;
  file.packed_size = 4567;
  file.file_crc = 0x0BADF00D;
  file.file_time = builder::dos_time(1995, 2, 3, 10, 2);
  file.unpack_version = 15;
  file.method = '3';
  // 0x01 is read-only and 0x20 is archive, shown as .R..A.
  file.attributes = 0x21;
  return file;
}

TEST(ListingEntry, ShortLineHasTheFixedColumns) {
  const std::string line = format_entry(entry(), false);
  ASSERT_EQ(line, "\n readme.txt      12345     4567   36%  03-02-95 10:02 .R..A 0BADF00D  m3  1.5");
  EXPECT_EQ(line.size(), 1u + 77u);
}

TEST(ListingEntry, VerboseLinePutsTheWholeNameAbove) {
  EXPECT_EQ(
      format_entry(entry(), true),
      "\n docs\\readme.txt\n                 12345     4567   36%  03-02-95 10:02 .R..A 0BADF00D  m3  1.5");
}

TEST(ListingEntry, MarksSplitsEncryptionOtherHostsAndYear2000) {
  FileHeader file = entry();
  // Either split flag puts Split where the percentage goes, and encryption turns the blank before
  // the name into a star.
  file.flags = FILE_FLAG_TO_NEXT | FILE_FLAG_ENCRYPTED;
  // With this host the attribute column stays blank even though 0xFF sets every bit.
  file.host_os = 3;
  file.attributes = 0xFF;
  file.file_time = builder::dos_time(2000, 12, 31, 23, 59);
  file.method = '0';
  file.unpack_version = 20;
  EXPECT_EQ(format_entry(file, false),
            "\n*readme.txt      12345     4567  Split 31-12-00 23:59       0BADF00D  m0  2.0");
  file.attributes = 0x30;
  file.host_os = 0;
  file.flags = FILE_FLAG_FROM_PREV;
  EXPECT_EQ(format_entry(file, false),
            "\n readme.txt      12345     4567  Split 31-12-00 23:59 D...A 0BADF00D  m0  2.0");
}

// Control bytes in a name are shown in caret notation, and the short
// line's name column is padded on the text as shown, so the columns after
// it stay where the shown name ends.
TEST(ListingEntry, ControlBytesInNamesAreShownInCaretNotation) {
  const std::string rest = "    12345     4567   36%  03-02-95 10:02 .R..A 0BADF00D  m3  1.5";
  struct Case {
    std::string name;
    std::string shortened;  // the short line's name column
    std::string whole;      // the verbose line's name
  };
  // Seven control bytes show as 14 characters, which overruns the 12-column name and pushes the
  // rest right instead of being cut.
  const std::vector<Case> cases = {
      {"a\rb", "a^Mb        ", "a^Mb"},
      {"d\x1b[2K\\e\x7f", "e^?         ", "d^[[2K\\e^?"},
      {"x\x1b[8my.txt", "x^[[8my.txt ", "x^[[8my.txt"},
      {"\x01\x02\x03\x04\x05\x06\x07", "^A^B^C^D^E^F^G", "^A^B^C^D^E^F^G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whole);
    FileHeader file = entry();
    file.name = c.name;
    EXPECT_EQ(format_entry(file, false), "\n " + c.shortened + rest);
    EXPECT_EQ(format_entry(file, true), "\n " + c.whole + "\n" + std::string(13, ' ') + rest);
  }
}

TEST(ListingEntry, SizesAbove2GiBPrintUnsigned) {
  FileHeader file = entry();
  // Read as a signed 32-bit value this would print as -1.
  file.unpacked_size = 0xFFFFFFFF;
  EXPECT_NE(format_entry(file, false).find("4294967295"), std::string::npos);
}

}  // namespace
}  // namespace dezek
