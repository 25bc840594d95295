/*
 * Swaps separators one for one in a copy, keeping its length.
 */
#include "platform/host_path.h"

namespace dezek {

std::string host_path(const std::string& path) {
  std::string host = path;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

}  // namespace dezek
