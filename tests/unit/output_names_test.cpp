/*
 * Checks how a stored archive name is joined to the destination: leading backslashes and a drive
 * letter are dropped, and a .. component that survives makes the name refused. A single table
 * drives the one test.
 */
#include "commands/output_names.h"

#include <gtest/gtest.h>

#include <string>

namespace dezek {
namespace {

struct NameCase {
  std::string dest;
  std::string stored;
  // False keeps only the last component, so a\.. is refused as .. while ..\x becomes plain x.
  bool full_path;
  std::string path;
  // A refused name still gets its path filled in, so both fields are compared for each row.
  bool refused;
};

TEST(OutputName, StaysBelowTheDestination) {
  const NameCase cases[] = {
      {"", "docs\\a.txt", true, "docs\\a.txt", false},
      {"out\\", "docs\\a.txt", true, "out\\docs\\a.txt", false},
      {"out\\", "docs\\a.txt", false, "out\\a.txt", false},
      {"out\\", "\\abs\\a", true, "out\\abs\\a", false},
      {"out\\", "\\\\server\\share", true, "out\\server\\share", false},
      {"out\\", "C:\\x", true, "out\\x", false},
      {"out\\", "c:x", true, "out\\x", false},
      {"out\\", "C:", false, "out\\", false},
      {"out\\", "1:x", true, "out\\1:x", false},  // not a drive letter: kept
      {"out\\", "..\\x", true, "out\\..\\x", true},
      {"out\\", "a\\..\\..\\b", true, "out\\a\\..\\..\\b", true},
      {"out\\", "a\\..", true, "out\\a\\..", true},
      {"out\\", "a\\..", false, "out\\..", true},
      {"out\\", "..\\x", false, "out\\x", false},  // e keeps only the last part
      {"out\\", "C:..\\x", true, "out\\..\\x", true},
      {"out\\", "a..\\..b\\...", true, "out\\a..\\..b\\...", false},
  };
  for (const auto& c : cases) {
    const OutputName name = output_name(c.dest, c.stored, c.full_path);
    EXPECT_EQ(name.path, c.path) << c.stored;
    EXPECT_EQ(name.refused, c.refused) << c.stored;
  }
}

}  // namespace
}  // namespace dezek
