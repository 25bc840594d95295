/*
 * Checks how the next volume's name is derived from the current one.
 */
#include "archive/volume_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace dezek {
namespace {

// In "ARC.Z99" the digits roll over to 00 and the carry moves "Z" to the next character code, "[";
// a carry out of "9" gives "A".
TEST(NextVolumeName, FollowsTheCounterRule) {
  const std::pair<std::string, std::string> cases[] = {
      {"ARC.ZEK", "ARC.Z00"},   {"arc.zek", "arc.z00"},   {"ARC.Z00", "ARC.Z01"},
      {"ARC.Z09", "ARC.Z10"},   {"ARC.Z99", "ARC.[00"},   {"ARC.A99", "ARC.B00"},
      {"ARC.999", "ARC.A00"},   {"ARC.X", "ARC.X00"},     {"ARC.X1", "ARC.X00"},
      {"ARC.X12Y", "ARC.X13Y"}, {"ARC.X19Y", "ARC.X20Y"}, {"a.b\\ARC.ZEK", "a.b\\ARC.Z00"},
      {"ARC.ZEKS", "ARC.Z00"},  {"dir.d/arc", "dir.d00"},
  };
  for (const auto& [name, next] : cases) EXPECT_EQ(next_volume_name(name), next) << name;
}

// An empty string reports that there is no next name.
TEST(NextVolumeName, GivesNoNameWhenTheRuleCannotMakeOne) {
  EXPECT_EQ(next_volume_name("ARC."), "");
  EXPECT_EQ(next_volume_name("ARC"), "");
  EXPECT_EQ(next_volume_name(""), "");
}

}  // namespace
}  // namespace dezek
