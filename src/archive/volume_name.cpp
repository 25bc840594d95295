#include "archive/volume_name.h"

namespace dezek {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string next_volume_name(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 >= name.size()) return {};
  std::string next = name;
  const std::size_t c1 = dot + 1;
  const std::size_t c2 = dot + 2;
  const std::size_t c3 = dot + 3;
  if (c3 < next.size() && is_digit(next[c2]) && is_digit(next[c3])) {
    for (std::size_t at = c3;; --at) {
      const char was = next[at];
      next[at] = static_cast<char>(was + 1);
      if (was != '9') break;
      if (at == c1) {
        next[at] = 'A';
        break;
      }
      next[at] = '0';
    }
    // A counter that ran past the last character code would put a NUL into
    // the name, which the file system would read as its end.
    if (next.find('\0') != std::string::npos) return {};
    return next;
  }
  next.resize(c1 + 1);
  return next + "00";
}

}  // namespace dezek
