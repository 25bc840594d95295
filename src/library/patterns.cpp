// Shell wildcards over whole paths, for selecting entries by name.
//
// '*' runs over '/' too, so "*.txt" takes text files in every folder and
// "docs/*" everything below docs, as bsdtar's and unzip's patterns do.
// With '*' free to cross folders, the one star last met is the only point
// to go back to: were a later part not to match after it, an earlier star
// taking more could not help more than this one taking more.  So the match
// is a single pass with one place to resume, never exponential.
//
// Paths are UTF-8 (MS-DOS names are converted before they are matched):
// '?' and a bracket expression take one character, however many bytes it
// has.  A byte that begins no valid sequence counts as a character alone.
#include <string_view>

#include "dezek/dezek.hpp"

namespace dezek {
namespace {

char folded(char c) { return c == '\\' ? '/' : c; }

// The character at text[at]: its code point (the byte itself when no
// valid UTF-8 sequence starts there) and its length in bytes.
struct Character {
  char32_t code;
  std::size_t length;
};

Character character_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length <= 1 || at + length > text.size()) return {static_cast<char32_t>(folded(text[at]) & 0xFF), 1};
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {lead, 1};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  return {code, length};
}

// Matches the bracket expression at pattern[at] ('[' ... ']') against
// `c`.  Sets `end` past it.  A '[' with no closing ']' is a plain '['.
bool bracket_match(std::string_view pattern, std::size_t at, char32_t c, std::size_t& end) {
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
    const Character low = character_at(pattern, i);
    i += low.length;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      const Character high = character_at(pattern, i + 1);
      i += 1 + high.length;
      if (low.code <= c && c <= high.code) found = true;
    } else if (low.code == c) {
      found = true;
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
    const Character c = character_at(path, s);
    if (p < pattern.size()) {
      const char want = pattern[p];
      if (want == '*') {
        star = ++p;
        resume = s;
        continue;
      }
      if (want == '?') {
        ++p;
        s += c.length;
        continue;
      }
      if (want == '[') {
        std::size_t end = 0;
        if (bracket_match(pattern, p, c.code, end)) {
          p = end;
          s += c.length;
          continue;
        }
      } else if (folded(want) == folded(path[s])) {
        ++p;
        ++s;
        continue;
      }
    }
    if (star == std::string_view::npos) return false;
    // The star takes one more character, and the rest is tried again.
    p = star;
    resume += character_at(path, resume).length;
    s = resume;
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
