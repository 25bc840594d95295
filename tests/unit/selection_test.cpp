/*
 * Checks how command-line masks choose archive entries, from the single steps up to the whole
 * decision. The wildcard match on one name, the split of a path and the bounded prefix comparison
 * are each tested alone, then match_selection is tested on full masks and paths. Two case tables
 * feed parameterized tests, and a failing case prints its mask and name.
 */
#include "commands/selection.h"

#include <gtest/gtest.h>

namespace dezek {
namespace {

struct WildcardCase {
  const char* mask;
  const char* name;
  bool match;
};

class WildcardTest : public testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, Matches) {
  EXPECT_EQ(wildcard_match(GetParam().mask, GetParam().name), GetParam().match)
      << GetParam().mask << " vs " << GetParam().name;
}

// A star runs up to the next dot or the end. So "a*b.txt" takes "a.txt": the star covers nothing,
// the "b" after it is skipped, and ".txt" equals ".txt". "*" alone refuses "a.txt" because ".txt"
// is left over. "*.h*" refuses "a.out.h" because the star stops at the first dot and ".h" then
// meets ".o". A question mark needs exactly one character, which may be a dot, and a mask's
// closing dot matches a name without one.
INSTANTIATE_TEST_SUITE_P(
    Cases, WildcardTest,
    testing::Values(WildcardCase{"*.*", "readme", true}, WildcardCase{"*.*", "a.txt", true},
                    WildcardCase{"*", "readme", true},
                    // A final ".*" takes any extension, further dots included.
                    WildcardCase{"*.*", "a.b.txt", true}, WildcardCase{"*.*", "14.0.6", true},
                    WildcardCase{"a.*", "a.out.h", true}, WildcardCase{"b.*", "a.out.h", false},
                    WildcardCase{"*.*", ".hidden", true}, WildcardCase{"*.h*", "a.out.h", false},
                    WildcardCase{"*", "a.txt", false}, WildcardCase{"*.txt", "A.TXT", true},
                    WildcardCase{"*.txt", "a.b.txt", false}, WildcardCase{"*.txt", "a.txtx", false},
                    // Whatever follows a star up to the next dot is ignored.
                    WildcardCase{"a*b.txt", "axyz.txt", true}, WildcardCase{"a*b.txt", "a.txt", true},
                    WildcardCase{"a?.txt", "ab.txt", true}, WildcardCase{"a?.txt", "a.txt", false},
                    WildcardCase{"a?txt", "a.txt", true}, WildcardCase{"abc.", "abc", true},
                    WildcardCase{"", "", true}, WildcardCase{"", "a", false},
                    WildcardCase{"abc", "ab", false},
                    // Name parts are compared whole, however long.
                    WildcardCase{"a_very_long_file_name.text", "A_VERY_LONG_FILE_NAME.TEXT", true},
                    WildcardCase{"a_very_long_file_name_x", "a_very_long_file_name_y", false}));

// The backslash at the split belongs to neither half, so "\\a.txt" has an empty directory. A
// forward slash is an ordinary character and stays in the name.
TEST(SplitPath, DropsDriveAndSplitsAtLastBackslash) {
  EXPECT_EQ(split_path("C:docs\\a.txt").directory, "docs");
  EXPECT_EQ(split_path("C:docs\\a.txt").name, "a.txt");
  EXPECT_EQ(split_path("\\a.txt").directory, "");
  EXPECT_EQ(split_path("a\\b\\c").directory, "a\\b");
  EXPECT_EQ(split_path("docs/a.txt").name, "docs/a.txt");
}

// Case is ignored and the third argument limits how many characters count. "docs" and "DOCS2"
// agree over 4, but at the fifth the end of one meets the "2" of the other and the result is 1. A
// limit beyond both ends is harmless, and a limit of 0 makes any two texts equal.
TEST(ComparePrefix, ZeroMeansEqual) {
  EXPECT_EQ(compare_prefix("docs", "DOCS2", 4), 0);
  EXPECT_EQ(compare_prefix("docs", "DOCS2", 5), 1);
  EXPECT_EQ(compare_prefix("abc", "abc", 1000), 0);
  EXPECT_EQ(compare_prefix("x", "y", 0), 0);
}

struct SelectionCase {
  const char* mask;
  const char* name;
  bool any_directory;
  bool selected;
};

class SelectionTest : public testing::TestWithParam<SelectionCase> {};

// The mask is passed as a list of one, so each case shows the verdict of that mask alone.
TEST_P(SelectionTest, Selects) {
  const auto& c = GetParam();
  EXPECT_EQ(match_selection({c.mask}, c.name, c.any_directory), c.selected)
      << c.mask << " vs " << c.name << " any_directory=" << c.any_directory;
}

// With a wildcard, the mask's folder only has to be a prefix of the entry's folder: "docs" is
// compared over 4 characters, so "docs2\\c.txt" is selected, while "a.txt" with its empty folder
// is not. A leading backslash stays part of the mask's folder, so "\\docs" is no prefix of "docs".
// A drive is dropped before comparing.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionTest,
                         testing::Values(
                             // Extraction takes a plain name at the top level only; the listing anywhere.
                             SelectionCase{"readme.txt", "readme.txt", false, true},
                             SelectionCase{"readme.txt", "docs\\readme.txt", false, false},
                             SelectionCase{"readme.txt", "docs\\readme.txt", true, true},
                             // A wildcard mask without a folder selects in every folder, also for extraction.
                             SelectionCase{"*.txt", "docs\\sub\\b.txt", false, true},
                             // Folder prefixes with wildcards, not necessarily at a backslash.
                             SelectionCase{"docs\\*.txt", "docs\\a.txt", false, true},
                             SelectionCase{"docs\\*.txt", "docs\\sub\\b.txt", false, true},
                             SelectionCase{"docs\\*.txt", "docs2\\c.txt", false, true},
                             SelectionCase{"docs\\*.txt", "a.txt", false, false},
                             // Without wildcards the folders must be equal, in any case.
                             SelectionCase{"docs\\a.txt", "DOCS\\A.TXT", false, true},
                             SelectionCase{"docs\\a.txt", "docs\\sub\\a.txt", false, false},
                             SelectionCase{"C:docs\\*.txt", "docs\\a.txt", false, true},
                             SelectionCase{"\\docs\\*.txt", "docs\\a.txt", false, false},
                             // A star in the folder part is a plain character.
                             SelectionCase{"d*\\a.txt", "docs\\a.txt", false, false},
                             SelectionCase{"d*\\a.txt", "d*x\\a.txt", false, true},
                             // A forward slash does not separate.
                             SelectionCase{"docs/*.txt", "docs\\a.txt", false, false},
                             SelectionCase{"", "", false, true}, SelectionCase{"", "a", false, false}));

// An empty list selects nothing even when any directory is allowed. In the second check the first
// mask fails and the next one still gets its turn.
TEST(Selection, NoMasksSelectNothingAndAnyMaskMaySelect) {
  EXPECT_FALSE(match_selection({}, "a.txt", true));
  EXPECT_TRUE(match_selection({"b.txt", "*.txt"}, "a.txt", false));
}

// The colon in "c:\\a:b\\x" has no effect because it lies before the last backslash. A path ending
// in a backslash has an empty base name.
TEST(BaseName, SplitsAtLastBackslashThenColon) {
  EXPECT_EQ(base_name("docs\\readme.txt"), "readme.txt");
  EXPECT_EQ(base_name("c:readme.txt"), "readme.txt");
  EXPECT_EQ(base_name("c:\\a:b\\x"), "x");
  EXPECT_EQ(base_name("a/b/c"), "a/b/c");
  EXPECT_EQ(base_name("dir\\"), "");
}

}  // namespace
}  // namespace dezek
