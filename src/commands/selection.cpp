#include "commands/selection.h"

namespace dezek {
namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters past the end read as NUL, as in the C strings names once were.
char at(const std::string& s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

}  // namespace

PathParts split_path(const std::string& path) {
  const std::size_t colon = path.rfind(':');
  const std::string rest = colon == std::string::npos ? path : path.substr(colon + 1);
  const std::size_t slash = rest.rfind('\\');
  if (slash == std::string::npos) return {"", rest};
  return {rest.substr(0, slash), rest.substr(slash + 1)};
}

std::string base_name(const std::string& path) {
  std::size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind(':');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool wildcard_match(const std::string& mask, const std::string& name) {
  std::size_t m = 0;
  std::size_t n = 0;
  for (;;) {
    if (at(mask, m) == '*') {
      // A mask ending in ".*" takes any extension, dots and all.  Without
      // this, the default mask "*.*" would pass over names such as
      // "a.out.h" (a star stops at the first dot), and "extract
      // everything" would leave files behind while reporting success.
      if (m + 1 == mask.size() && m > 0 && mask[m - 1] == '.') return true;
      // Otherwise whatever follows a star up to the mask's next dot is
      // ignored, and the star eats the name up to its first dot from here.
      while (m < mask.size() && mask[m] != '.') ++m;
      while (n < name.size() && name[n] != '.') ++n;
    }
    if (m >= mask.size()) return n >= name.size();
    if (n >= name.size() && mask[m] == '.') {  // a dot in the mask matches a missing extension
      ++m;
      continue;
    }
    if (ascii_upper(mask[m]) == ascii_upper(at(name, n))) {
      ++m;
      ++n;
      continue;
    }
    if (mask[m] == '?' && n < name.size()) {
      ++m;
      ++n;
      continue;
    }
    return false;
  }
}

int compare_prefix(const std::string& a, const std::string& b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char ca = at(a, i);
    if (ascii_upper(ca) != ascii_upper(at(b, i))) return 1;
    if (ca == '\0') return 0;
  }
  return 0;
}

bool match_selection(const std::vector<std::string>& masks, const std::string& name, bool any_directory) {
  const PathParts stored = split_path(name);
  for (const std::string& mask : masks) {
    const bool has_wildcard = mask.find_first_of("?*") != std::string::npos;
    const PathParts wanted = split_path(mask);
    if (!wildcard_match(wanted.name, stored.name)) continue;
    if (any_directory && wanted.directory.empty()) return true;
    if (has_wildcard && compare_prefix(wanted.directory, stored.directory, wanted.directory.size()) == 0)
      return true;
    // Directories of any length are compared whole.
    if (compare_prefix(wanted.directory, stored.directory, wanted.directory.size() + 1) == 0) return true;
  }
  return false;
}

}  // namespace dezek
