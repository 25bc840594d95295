/*
 * Rewrites control bytes in one pass; bytes from 0x80 up pass through, so UTF-8 survives.
 */
#include "terminal/terminal_text.h"

namespace dezek {

std::string terminal_safe(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) {
      shown += '^';
      // ESC: 0x1B + 0x40 = 0x5B, '['.
      shown += static_cast<char>(byte + 0x40);
    } else if (byte == 0x7F) {
      shown += "^?";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace dezek
