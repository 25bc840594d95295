// The command line: options in their short, bundled and long forms, the
// operands, and everything that must be refused.
#include "zekpack/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dezek::zekpack {
namespace {

using Args = std::vector<std::string>;

// Each row spells out all five settings, so it also checks that options it leaves out keep their
// defaults.
TEST(Options, ShortBundledAndLongFormsMeanTheSame) {
  struct Case {
    Args args;
    bool solid;
    int level;
    // In bytes, and 0 when no volume size is given. The suffixes are powers of 1024: 1440k is 1440
    // * 1024 = 1474560, and 2m is 2 * 1048576 = 2097152.
    uint64_t volume_size;
    std::string base_dir;
    bool quiet;
  };
  const Case cases[] = {
      {{"arc", "x"}, false, DEFAULT_LEVEL, 0, "", false},
      {{"-s", "-9", "-q", "arc", "x"}, true, 9, 0, "", true},
      {{"-sq9", "arc", "x"}, true, 9, 0, "", true},
      {{"--solid", "--level=9", "--quiet", "arc", "x"}, true, 9, 0, "", true},
      {{"--level", "3", "arc", "x"}, false, 3, 0, "", false},
      {{"-0", "arc", "x"}, false, 0, 0, "", false},
      {{"--store", "arc", "x"}, false, 0, 0, "", false},
      {{"-v1440k", "arc", "x"}, false, DEFAULT_LEVEL, 1474560, "", false},
      {{"-sv", "2m", "arc", "x"}, true, DEFAULT_LEVEL, 2097152, "", false},
      {{"--volume=100000", "arc", "x"}, false, DEFAULT_LEVEL, 100000, "", false},
      {{"-C", "src", "arc", "x"}, false, DEFAULT_LEVEL, 0, "src", false},
      {{"--directory=src", "arc", "x"}, false, DEFAULT_LEVEL, 0, "src", false},
      {{"arc", "-s", "x"}, true, DEFAULT_LEVEL, 0, "", false},  // options may follow operands
  };
  for (const Case& c : cases) {
    const Settings s = parse_arguments(c.args);
    const std::string trace = ::testing::PrintToString(c.args);
    EXPECT_EQ(s.solid, c.solid) << trace;
    EXPECT_EQ(s.level, c.level) << trace;
    EXPECT_EQ(s.volume_size, c.volume_size) << trace;
    EXPECT_EQ(s.base_dir, c.base_dir) << trace;
    EXPECT_EQ(s.quiet, c.quiet) << trace;
    // The rows name the archive just "arc", so this also shows that parsing adds the default
    // extension.
    EXPECT_EQ(s.archive, "arc.zek") << trace;
    // Holds only if a detached value, such as the "2m" after -sv, is taken by its option and not
    // left among the operands.
    EXPECT_EQ(s.inputs, Args{"x"}) << trace;
  }
}

// An explicit count runs from 1 to 256. Since -j0 is refused, 0 in the settings can only mean that
// no count was given.
TEST(Options, ThreadCount) {
  EXPECT_EQ(parse_arguments({"arc", "x"}).threads, 0u);  // one per core
  EXPECT_EQ(parse_arguments({"-j4", "arc", "x"}).threads, 4u);
  EXPECT_EQ(parse_arguments({"-sj", "1", "arc", "x"}).threads, 1u);
  EXPECT_EQ(parse_arguments({"--threads=256", "arc", "x"}).threads, 256u);
  EXPECT_EQ(parse_arguments({"--threads", "12", "arc", "x"}).threads, 12u);
  // The bare -j at the end takes "arc" as its value, which is not a number.
  for (const char* bad : {"-j0", "-j257", "-jx", "-j-1", "--threads=", "--threads=2k", "-j"}) {
    EXPECT_THROW(parse_arguments({bad, "arc", "x"}), UsageError) << bad;
  }
}

TEST(Options, DefaultThreadsOnePerCoreUpToTheMemoryCap) {
  // One per core on a small machine; 16 at most on a large one, so that
  // memory stays under 64 MiB (bench/pack_memory.sh measures it).
  const std::pair<unsigned, unsigned> cases[] = {{0, 1},   {1, 1},   {2, 2},   {8, 8},
                                                 {16, 16}, {17, 16}, {64, 16}, {256, 16}};
  // A core count of 0, which the standard library may report when it cannot tell, must still give
  // one thread.
  for (const auto& [cores, threads] : cases) EXPECT_EQ(default_threads(cores), threads) << cores << " cores";
  // A count given on the command line is taken as it is.
  EXPECT_EQ(parse_arguments({"-j64", "arc", "x"}).threads, 64u);
}

TEST(Options, OperandsAfterTheDoubleDashAreNames) {
  const Settings s = parse_arguments({"arc.zek", "--", "-s", "--x"});
  EXPECT_FALSE(s.solid);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(s.inputs, (Args{"-s", "--x"}));
}

TEST(Options, FixedTimeIsReadAsMsDosTime) {
  const Settings s = parse_arguments({"-t", "2026-12-16T09:05:31", "a", "b"});
  ASSERT_TRUE(s.fixed_time);
  // From the top bit down: years since 1980 (2026 gives 46), month, day, hour, minute, and seconds
  // halved. 31 seconds become 15, so the odd second is lost.
  EXPECT_EQ(*s.fixed_time, (46u << 25) | (12u << 21) | (16u << 16) | (9u << 11) | (5u << 5) | 15u);
  // Seconds may be left out. This is the first date the format can hold: its year field is 0,
  // while month and day count from 1.
  EXPECT_EQ(*parse_arguments({"--time=1980-01-01T00:00", "a", "b"}).fixed_time, (1u << 21) | (1u << 16));
}

TEST(Options, Refused) {
  // The first -v row has a spare operand: with "arc" taken as the size, "a" and "b" still make a
  // full command line, so only the bad size can cause the refusal.
  const Args cases[] = {
      {},
      {"arc"},
      {"-x", "arc", "a"},
      {"--fast", "arc", "a"},
      {"-v", "arc", "a", "b"},  // "arc" is not a size
      {"-v0", "arc", "a"},
      {"-v12q", "arc", "a"},
      {"-v"},
      {"--level=10", "arc", "a"},
      {"--level", "arc", "a"},
      {"--solid=yes", "arc", "a"},
      {"-t", "2026-13-01T00:00", "arc", "a"},
      {"-t", "1979-12-31T23:59", "arc", "a"},
      {"-t", "2026-12-16 09:00", "arc", "a"},
      {"-t", "2026-12-16T09:00:", "arc", "a"},
      {"", "a"},
  };
  for (const Args& args : cases) {
    EXPECT_THROW(parse_arguments(args), UsageError) << ::testing::PrintToString(args);
  }
}

// No operands are given here, which without these options is a usage error.
TEST(Options, HelpAndVersionNeedNothingElse) {
  EXPECT_TRUE(parse_arguments({"--help"}).help);
  EXPECT_TRUE(parse_arguments({"-h"}).help);
  EXPECT_TRUE(parse_arguments({"--version"}).version);
}

// The added extension follows the capitals of the name, an existing one is kept whatever it is,
// and a dot in a folder name does not count as one.
TEST(Options, DefaultExtensionIsTheOneDezekTries) {
  const std::pair<const char*, const char*> cases[] = {
      {"arc", "arc.zek"},
      {"ARC", "ARC.ZEK"},
      {"arc.zek", "arc.zek"},
      {"backup.tar", "backup.tar"},
      {"out.d/arc", "out.d/arc.zek"},
      {"dir/arc.z00", "dir/arc.z00"},
  };
  for (const auto& [given, result] : cases) EXPECT_EQ(with_default_extension(given), result) << given;
}

TEST(Options, Sizes) {
  EXPECT_EQ(parse_size("1"), 1u);
  EXPECT_EQ(parse_size("3k"), 3072u);
  EXPECT_EQ(parse_size("3K"), 3072u);
  EXPECT_EQ(parse_size("5m"), 5u << 20);
  // Widened before the shift, because 2 << 30 is 2147483648, one more than a 32-bit int holds.
  EXPECT_EQ(parse_size("2g"), uint64_t{2} << 30);
  // Only one suffix letter may follow the digits. Refusing 0 keeps it free to mean that no size
  // was given.
  for (const char* bad : {"", "k", "1.5m", "12kb", "-1", "0"})
    EXPECT_THROW(parse_size(bad), UsageError) << bad;
}

}  // namespace
}  // namespace dezek::zekpack
