// Selecting stored names by the command line's masks, MS-DOS style: a mask
// is split into a directory part and a name part; '*' in a name part runs
// to the next dot, '?' matches any one character, and directories compare
// without regard to case (a mask with wildcards needs only a common
// beginning).  The listing also lets a mask without a directory select
// names in every directory; extraction does not.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dezek {

struct PathParts {
  std::string directory;
  std::string name;
};

// Drops a drive designator (everything up to the last ':'), then splits at
// the last backslash.
PathParts split_path(const std::string& path);

// The part of a path after its last backslash, else after its last ':',
// else the whole path.  A '/' is not a separator here.
std::string base_name(const std::string& path);

bool wildcard_match(const std::string& mask, const std::string& name);

// 0 when a and b agree (ASCII case-insensitively) over their first n
// characters or end together before that, 1 otherwise.
int compare_prefix(const std::string& a, const std::string& b, std::size_t n);

bool match_selection(const std::vector<std::string>& masks, const std::string& name, bool any_directory);

}  // namespace dezek
