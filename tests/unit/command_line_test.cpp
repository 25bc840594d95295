/*
 * Turns lists of strings into an argc and argv pair, runs the command-line parser on them and
 * compares the resulting settings. A table of cases pins down how arguments fall into the command,
 * archive, destination and mask slots, while separate tests cover too many masks and very long
 * arguments. The thread count is tested apart from this path, because its function takes the text
 * directly.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dezek {
namespace {

Settings parse(std::vector<std::string> args) {
  // The program name takes slot 0, so the arguments under test start at index 1. It must go in
  // before the loop below takes pointers, since an insert moves the strings and would leave
  // earlier c_str() results dangling.
  args.insert(args.begin(), "dezek");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// One argument list, without the program name, and the settings expected from it. A command of 0
// means that none was given; otherwise it is the first character of the argument in upper case, so
// "xtract" gives 'X' and "-x" gives '-'.
struct CommandLineCase {
  std::vector<std::string> args;
  char command;
  std::string archive;
  std::string dest;
  std::vector<std::string> masks;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ParsesIntoSettings) {
  const auto& c = GetParam();
  const Settings s = parse(c.args);
  EXPECT_EQ(s.command, c.command);
  EXPECT_EQ(s.archive_name, c.archive);
  EXPECT_EQ(s.dest_path, c.dest);
  EXPECT_EQ(s.masks, c.masks);
}

// In the extension cases a backslash ends the folder part but a slash does not: "data.old\arc" has
// no dot after its backslash and gains ".zek", while "data.old/arc" counts as having an extension
// already.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(CommandLineCase{{}, 0, ".zek", "", {}}, CommandLineCase{{"", ""}, 0, ".zek", "", {}},
                    // A lone argument is an archive to extract, even a single letter.
                    CommandLineCase{{"arc"}, 'X', "arc.zek", "", {"*.*"}},
                    CommandLineCase{{"l"}, 'X', "l.zek", "", {"*.*"}},
                    CommandLineCase{{"xtract", "arc"}, 'X', "arc.zek", "", {"*.*"}},
                    CommandLineCase{{"p", "arc"}, 'P', "arc.zek", "", {"*.*"}},
                    CommandLineCase{{"-x", "arc"}, '-', "arc.zek", "", {"*.*"}},
                    // Empty arguments leave the command and archive slots open.
                    CommandLineCase{{"", "l", "", "arc"}, 'L', "arc.zek", "", {"*.*"}},
                    // The default extension follows the case of the first character.
                    CommandLineCase{{"l", "ARC"}, 'L', "ARC.ZEK", "", {"*.*"}},
                    CommandLineCase{{"l", "C:arc"}, 'L', "C:arc.ZEK", "", {"*.*"}},
                    CommandLineCase{{"l", "c:\\Data\\ARC"}, 'L', "c:\\Data\\ARC.zek", "", {"*.*"}},
                    CommandLineCase{{"l", "data.old\\arc"}, 'L', "data.old\\arc.zek", "", {"*.*"}},
                    CommandLineCase{{"l", "arc.001"}, 'L', "arc.001", "", {"*.*"}},
                    CommandLineCase{{"l", "arc."}, 'L', "arc.", "", {"*.*"}},
                    CommandLineCase{{"l", "data.old/arc"}, 'L', "data.old/arc", "", {"*.*"}},
                    // Destinations: only the last character decides, a later one wins.
                    CommandLineCase{{"x", "arc", "out/", "*.txt"}, 'X', "arc.zek", "out\\", {"*.txt"}},
                    CommandLineCase{{"x", "arc", "*.txt", "out\\"}, 'X', "arc.zek", "out\\", {"*.txt"}},
                    CommandLineCase{{"x", "arc", "a\\", "b\\"}, 'X', "arc.zek", "b\\", {"*.*"}},
                    CommandLineCase{{"x", "arc", "D:"}, 'X', "arc.zek", "D\\", {"*.*"}},
                    // ":" alone has no drive letter: the current folder, not the root.
                    CommandLineCase{{"x", "arc", ":"}, 'X', "arc.zek", "", {"*.*"}},
                    CommandLineCase{{"x", "arc", "/"}, 'X', "arc.zek", "\\", {"*.*"}},
                    // An empty mask is a mask: no default is added.
                    CommandLineCase{{"x", "arc", ""}, 'X', "arc.zek", "", {""}}));

// Masks go into their slots in order and the count stops at 16, so mask 17 lands on index 16 % 16
// = 0 and the others stay put.
TEST(CommandLine, SixteenMaskSlotsWrapAround) {
  std::vector<std::string> args = {"l", "arc"};
  for (int i = 1; i <= 17; ++i) args.push_back("m" + std::to_string(i));
  const Settings s = parse(args);
  ASSERT_EQ(s.masks.size(), 16u);
  EXPECT_EQ(s.masks[0], "m17");  // the 17th replaced the 1st
  EXPECT_EQ(s.masks[1], "m2");
  EXPECT_EQ(s.masks[15], "m16");

  // Without m17 the slots are exactly full, which shows that the wrap starts at the 17th mask and
  // not at the 16th.
  args.pop_back();
  EXPECT_EQ(parse(args).masks.front(), "m1");
  EXPECT_EQ(parse(args).masks.size(), 16u);
}

// Zero stands for unset, empty and refused text alike. Signs, blanks and trailing letters are
// refused, and the last case is too large even for 64 bits.
TEST(CommandLine, DezekThreadsTakesACountFromOneTo64) {
  const struct {
    const char* text;
    unsigned threads;
  } cases[] = {{nullptr, 0}, {"", 0},   {"1", 1},  {"4", 4},  {"64", 64}, {"65", 0},
               {"0", 0},     {"-2", 0}, {"+2", 0}, {" 2", 0}, {"3x", 0},  {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(threads_setting(c.text), c.threads) << (c.text ? c.text : "unset");
}

TEST(CommandLine, KeepsLongArgumentsWhole) {
  const std::string long_name(300, 'a');
  const Settings s = parse({"l", long_name, long_name + "\\", long_name + ".txt"});
  EXPECT_EQ(s.archive_name, long_name + ".zek");
  EXPECT_EQ(s.dest_path, long_name + "\\");
  EXPECT_EQ(s.masks, std::vector<std::string>{long_name + ".txt"});
}

}  // namespace
}  // namespace dezek
