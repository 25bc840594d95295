// Shell wildcards over whole paths, for selecting entries by name.
//
// '*' runs over '/' too, so "*.txt" takes text files in every folder and
// "docs/*" everything below docs, as bsdtar's and unzip's patterns do.
// With '*' free to cross folders, the one star last met is the only point
// to go back to: were a later part not to match after it, an earlier star
// taking more could not help more than this one taking more.  So the match
// is a single pass with one place to resume, never exponential.
#include <string_view>

#include "dezek/dezek.hpp"

namespace dezek {
namespace {

char folded(char c) { return c == '\\' ? '/' : c; }

// Matches the bracket expression at pattern[at] ('[' ... ']') against `c`.
// Sets `end` past it.  A '[' with no closing ']' is a plain character.
bool bracket_match(std::string_view pattern, std::size_t at, char c, std::size_t& end) {
  std::size_t i = at + 1;
  bool negate = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negate = true;
    ++i;
  }
  bool found = false;
  bool first = true;
  while (i < pattern.size() && (first || pattern[i] != ']')) {
    first = false;
    const char low = folded(pattern[i]);
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      const char high = folded(pattern[i + 2]);
      if (static_cast<unsigned char>(low) <= static_cast<unsigned char>(c) &&
          static_cast<unsigned char>(c) <= static_cast<unsigned char>(high))
        found = true;
      i += 3;
    } else {
      if (low == c) found = true;
      ++i;
    }
  }
  if (i >= pattern.size()) {
    end = at + 1;
    return c == '[';
  }
  end = i + 1;
  return found != negate;
}

}  // namespace

bool match_pattern(std::string_view pattern, std::string_view path) {
  std::size_t p = 0, s = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (s < path.size()) {
    const char c = folded(path[s]);
    if (p < pattern.size()) {
      const char want = pattern[p];
      if (want == '*') {
        star = ++p;
        resume = s;
        continue;
      }
      if (want == '?') {
        ++p;
        ++s;
        continue;
      }
      if (want == '[') {
        std::size_t end = 0;
        if (bracket_match(pattern, p, c, end)) {
          p = end;
          ++s;
          continue;
        }
      } else if (folded(want) == c) {
        ++p;
        ++s;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    p = star;
    s = ++resume;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string slash_path(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace dezek
